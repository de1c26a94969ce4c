/*
 * Describes host-visible parameter lists and binds call arguments into one borrowed slot per
 * parameter. The Signature constructor rejects a required parameter after a defaulted one, counts
 * the required ones and renders the docstring with its text signature. Both bind overloads run the
 * same steps in order: reject too many positionals, copy the positionals into slots and null the
 * rest, place each keyword by name, then report any required parameter still unset. Float defaults
 * are shown in the text signature through python_float_repr.
 */
#include "signature.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "errors.hpp"

namespace vexhold::ffi {

Arg& Arg::operator=(std::nullopt_t) {
    set_default(Ref::borrow(Py_None), "None");
    return *this;
}

Arg& Arg::operator=(bool value) {
    set_default(Ref::borrow(value ? Py_True : Py_False), value ? "True" : "False");
    return *this;
}

Arg& Arg::operator=(double value) {
    // The shown text comes from python_float_repr, so 0.5 appears as "0.5" and 8.0 as "8.0".
    set_default(Ref::checked(PyFloat_FromDouble(value)), python_float_repr(value));
    return *this;
}

// Widening to int64 avoids an ambiguous overload and gives int the same conversion and text as
// int64.
Arg& Arg::operator=(int value) { return *this = static_cast<std::int64_t>(value); }

Arg& Arg::operator=(std::int64_t value) {
    set_default(Ref::checked(PyLong_FromLongLong(value)), std::to_string(value));
    return *this;
}

Arg& Arg::operator=(std::uint64_t value) {
    set_default(Ref::checked(PyLong_FromUnsignedLongLong(value)), std::to_string(value));
    return *this;
}

void Arg::set_default(Ref value, std::string text) {
    default_ = std::move(value);
    default_text_ = std::move(text);
}

Signature::Signature(std::string owner, std::string name, std::initializer_list<Arg> params, Receiver receiver,
                     const std::string& description)
    : name_(std::move(name)), params_(params) {
    // An empty owner gives "rust_mean()"; owner "RustBM25" with name "query" gives
    // "RustBM25.query()".
    full_name_ = owner.empty() ? name_ + "()" : owner + "." + name_ + "()";
    // Defaults may only trail, so required_ ends equal to the index of the first defaulted
    // parameter, and bind relies on this.
    bool seen_default = false;
    for (const Arg& p : params_) {
        if (p.default_value() != nullptr) {
            seen_default = true;
        } else if (seen_default) {
            throw InternalFault(full_name_ + ": required parameter '" + p.name() + "' follows a default");
        } else {
            ++required_;
        }
    }
    // A constructor's text signature is shown under the class name.
    doc_ = (name_ == "__new__" ? owner : name_) + "(";
    bool first = true;
    if (receiver == Receiver::instance) {
        doc_ += "$self";
        first = false;
    }
    for (const Arg& p : params_) {
        if (!first) doc_ += ", ";
        first = false;
        doc_ += p.name();
        // A parameter alpha with default 0.5 renders as "alpha=0.5".
        if (p.default_value() != nullptr) doc_ += "=" + p.default_text();
    }
    // The "\n--\n\n" separator marks the line before it as the text signature the interpreter
    // shows in help().
    doc_ += ")\n--\n\n" + description;
}

void Signature::check_positional_count(Py_ssize_t nargs) const {
    // Too few arguments are not checked here, because keywords may still fill the later slots;
    // check_required reports them.
    if (static_cast<std::size_t>(nargs) <= params_.size()) return;
    std::string message = full_name_ + " takes ";
    // For example, with 1 required of 3 parameters and 4 given: "f() takes from 1 to 3 positional
    // arguments but 4 were given".
    if (required_ != params_.size()) {
        message += "from " + std::to_string(required_) + " to ";
    }
    message += std::to_string(params_.size()) + " positional arguments but " + std::to_string(nargs) +
               (nargs == 1 ? " was" : " were") + " given";
    raise(PyExc_TypeError, message);
}

void Signature::place_keyword(PyObject* key, PyObject* value, Py_ssize_t nargs, PyObject** slots) const {
    if (!PyUnicode_Check(key)) raise(PyExc_TypeError, full_name_ + " keywords must be strings");
    Py_ssize_t size = 0;
    if (const char* text = PyUnicode_AsUTF8AndSize(key, &size)) {
        std::string_view keyword(text, static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < params_.size(); ++i) {
            if (keyword != params_[i].name()) continue;
            // A keyword is a duplicate when an earlier keyword filled its slot or a positional
            // argument already covers its index.
            if (slots[i] != nullptr || static_cast<Py_ssize_t>(i) < nargs) {
                raise(PyExc_TypeError, full_name_ + " got multiple values for argument '" + std::string(keyword) + "'");
            }
            slots[i] = value;
            return;
        }
    } else {
        // Only a lone surrogate has no UTF-8 form; such a keyword names no parameter, and is still quoted.
        PyErr_Clear();
    }
    raise(PyExc_TypeError, full_name_ + " got an unexpected keyword argument '" + message_text(key) + "'");
}

void Signature::check_required(Py_ssize_t nargs, PyObject** slots) const {
    std::vector<const char*> missing;
    // Slots below nargs hold positionals and slots from required_ on have defaults, so only this
    // range can be missing.
    for (std::size_t i = static_cast<std::size_t>(nargs); i < required_; ++i) {
        if (slots[i] == nullptr) missing.push_back(params_[i].name());
    }
    if (missing.empty()) return;
    std::string message = full_name_ + " missing " + std::to_string(missing.size()) + " required positional " +
                          (missing.size() == 1 ? "argument" : "arguments") + ": ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i != 0) {
            // Three missing names give "'a', 'b', and 'c'", while two give "'a' and 'b'".
            if (missing.size() > 2) message += ",";
            message += (i == missing.size() - 1) ? " and " : " ";
        }
        message += "'" + std::string(missing[i]) + "'";
    }
    raise(PyExc_TypeError, message);
}

void Signature::bind(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** slots) const {
    check_positional_count(nargs);
    // Nulling the remaining slots is what lets place_keyword and check_required tell an unset
    // parameter apart.
    for (std::size_t i = 0; i < params_.size(); ++i) slots[i] = i < static_cast<std::size_t>(nargs) ? args[i] : nullptr;
    if (kwnames != nullptr) {
        Py_ssize_t count = PyTuple_Size(kwnames);
        for (Py_ssize_t k = 0; k < count; ++k) {
            // In a vectorcall the keyword values follow the positional ones, so keyword k's value
            // is at args[nargs + k].
            place_keyword(PyTuple_GetItem(kwnames, k), args[nargs + k], nargs, slots);
        }
    }
    check_required(nargs, slots);
}

void Signature::bind(PyObject* args, PyObject* kwargs, PyObject** slots) const {
    Py_ssize_t nargs = PyTuple_Size(args);
    check_positional_count(nargs);
    for (std::size_t i = 0; i < params_.size(); ++i) {
        slots[i] = i < static_cast<std::size_t>(nargs) ? PyTuple_GetItem(args, static_cast<Py_ssize_t>(i)) : nullptr;
    }
    if (kwargs != nullptr) {
        PyObject *key = nullptr, *value = nullptr;
        Py_ssize_t position = 0;
        while (PyDict_Next(kwargs, &position, &key, &value)) place_keyword(key, value, nargs, slots);
    }
    check_required(nargs, slots);
}

std::string python_float_repr(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Python's repr: shortest round trip, exponent form outside [1e-4, 1e16), and ".0" on integral values.
    double magnitude = std::fabs(value);
    // Zero is kept out of exponent form, so 0.0 is written as "0" and then becomes "0.0".
    bool scientific = magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16);
    auto format = scientific ? std::chars_format::scientific : std::chars_format::fixed;
    // to_chars without a precision writes the shortest text that round-trips; 1e-06 in scientific
    // form gives "1e-06".
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, format).ptr);
    if (!scientific && text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace vexhold::ffi
