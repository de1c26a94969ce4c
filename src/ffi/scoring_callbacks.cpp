#include "scoring_callbacks.hpp"

#include "host_call.hpp"
#include "numeric/neutral.hpp"

namespace vexhold::ffi {
namespace {

// Drops the exception a scorer callback raised, unless it is a PanicException: that one is a fault of the host
// side that must surface from the scorer, so it is reported and left set for the fault guard.
void absorb_scorer_callback_error() {
    if (panic_is_pending()) {
        report_resumed_panic();
        throw PythonError{};
    }
    PyErr_Clear();
}

// The float protocol on a callback's result; nullopt (with the exception set) when it does not convert.
std::optional<double> as_float(PyObject* result) {
    double value = PyFloat_AsDouble(result);
    if (value == -1.0 && PyErr_Occurred()) return std::nullopt;
    return value;
}

}  // namespace

double ExternalNli::score(std::string_view premise, std::string_view hypothesis) const {
    Ref arguments = pack_arguments(premise, hypothesis);
    Ref result = Ref::steal(PyObject_Call(callback_.get(), arguments.get(), nullptr));
    std::optional<double> value = result ? as_float(result.get()) : std::nullopt;
    if (!value) {
        absorb_scorer_callback_error();
        return numeric::NEUTRAL_SCORE;
    }
    return *value;
}

std::optional<std::string> ExternalKnowledge::retrieve_context(std::string_view query) const {
    Ref arguments = pack_arguments(query);
    Ref result = Ref::steal(PyObject_Call(callback_.get(), arguments.get(), nullptr));
    if (!result) {
        absorb_scorer_callback_error();
        return std::nullopt;
    }
    if (!PyUnicode_Check(result.get())) return std::nullopt;
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(result.get(), &size);
    if (text == nullptr) {
        // A str without a UTF-8 form (a lone surrogate) is a wrong result like any other.
        absorb_scorer_callback_error();
        return std::nullopt;
    }
    return std::string(text, static_cast<std::size_t>(size));
}

double invoke_coherence_callback(PyObject* callback, std::string_view token) noexcept {
    try {
        Ref result = call(callback, token);
        if (std::optional<double> value = as_float(result.get())) return *value;
    } catch (...) {
        // A fault of the adapter itself (memory exhausted) leaves no exception set; it scores 0.0 below.
    }
    if (panic_is_pending()) report_resumed_panic();
    PyErr_Clear();
    return 0.0;
}

core::TokenScore coherence_callback(PyObject* callback) {
    return [callback](std::string_view token) { return invoke_coherence_callback(callback, token); };
}

}  // namespace vexhold::ffi
