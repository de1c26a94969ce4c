#include "errors.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace vexhold::ffi {
namespace {

constexpr const char* PANIC_DOC =
    "The exception raised when the module meets a broken internal invariant.\n\n"
    "Like KeyboardInterrupt, it derives from BaseException, so `except Exception` does not catch it.";
constexpr const char* GENERIC_FAULT_TEXT = "internal fault in vexhold_kernel";

[[noreturn]] void abort_at_boundary() noexcept {
    std::fputs("uncaught panic at ffi boundary\n", stderr);
    std::abort();
}

void set_panic(const char* text) noexcept {
    PyObject* type = nullptr;
    try {
        type = panic_exception_type();
    } catch (...) {
        abort_at_boundary();
    }
    if (type == nullptr) abort_at_boundary();
    set_error(type, text);
}

}  // namespace

PyObject* panic_exception_type() {
    // Built under the interpreter lock, which serialises every caller; the type lives until the process ends.
    static PyObject* type = nullptr;
    if (type == nullptr) {
        type = check(PyErr_NewExceptionWithDoc("pyo3_runtime.PanicException", PANIC_DOC, PyExc_BaseException,
                                               nullptr));
    }
    return type;
}

void set_error_from_current_exception() noexcept {
    try {
        throw;
    } catch (const PythonError&) {
        if (!PyErr_Occurred()) set_panic("an interpreter call failed without setting an exception");
    } catch (const InvalidArgument& refusal) {
        set_error(PyExc_ValueError, refusal.message());
    } catch (const InternalFault& fault) {
        set_panic(fault.what());
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::length_error&) {
        // A container asked for more elements than it can ever hold: a size the host asked for, and no more
        // a fault than an allocation that fails.
        PyErr_NoMemory();
    } catch (const std::exception& fault) {
        set_panic(fault.what());
    } catch (...) {
        set_panic(GENERIC_FAULT_TEXT);
    }
}

void set_error(PyObject* type, std::string_view text) noexcept {
    // Decoding with replacement fails only when memory runs out, and then MemoryError is already set.
    PyObject* message = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (message == nullptr) return;
    PyErr_SetObject(type, message);
    Py_DECREF(message);
}

void raise(PyObject* type, std::string_view message) {
    set_error(type, message);
    throw PythonError{};
}

std::string message_text(PyObject* text) {
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size)) return std::string(utf8, static_cast<std::size_t>(size));
    PyErr_Clear();
    Ref encoded = Ref::checked(PyUnicode_AsEncodedString(text, "utf-8", "surrogatepass"));
    char* data = nullptr;
    if (PyBytes_AsStringAndSize(encoded.get(), &data, &size) != 0) throw PythonError{};
    return std::string(data, static_cast<std::size_t>(size));
}

std::string type_qualname(PyObject* type) {
    // Read through `type`'s own descriptor: a metaclass may override `__qualname__` with anything, and a message
    // about a wrong argument must not fail on the argument's type. Fetched once, under the interpreter lock.
    static PyObject* descriptor = nullptr;
    if (descriptor == nullptr) {
        Ref members = Ref::checked(PyObject_GetAttrString(reinterpret_cast<PyObject*>(&PyType_Type), "__dict__"));
        descriptor = check(PyMapping_GetItemString(members.get(), "__qualname__"));
    }
    Ref name = Ref::checked(PyObject_CallMethod(descriptor, "__get__", "O", type));
    return message_text(name.get());
}

void raise_not_instance(PyObject* object, std::string_view expected) {
    std::string message;
    if (object == Py_None) {
        message = "'None' is not an instance of '";
    } else {
        message = "'" + type_qualname(reinterpret_cast<PyObject*>(Py_TYPE(object))) +
                  "' object is not an instance of '";
    }
    message.append(expected);
    message += "'";
    raise(PyExc_TypeError, message);
}

void add_processing_note(std::string_view name) noexcept {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value != nullptr) {
        std::string note = "while processing '" + std::string(name) + "'";
        PyObject* result = PyObject_CallMethod(value, "add_note", "s#", note.data(),
                                               static_cast<Py_ssize_t>(note.size()));
        if (result == nullptr) PyErr_Clear();  // before 3.11 exceptions have no notes
        Py_XDECREF(result);
    }
    PyErr_Restore(type, value, traceback);
}

bool panic_is_pending() noexcept {
    PyObject* pending = PyErr_Occurred();
    if (pending == nullptr) return false;
    try {
        return PyErr_GivenExceptionMatches(pending, panic_exception_type()) != 0;
    } catch (...) {
        PyErr_Clear();
        return false;
    }
}

void report_resumed_panic() noexcept {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    std::fputs("--- PyO3 is resuming a panic after fetching a PanicException from Python. ---\n", stderr);
    // Printing consumes the exception, so print a copy and restore the original afterwards.
    Py_XINCREF(type);
    Py_XINCREF(value);
    Py_XINCREF(traceback);
    PyErr_Restore(type, value, traceback);
    PyErr_PrintEx(0);
    PyErr_Restore(type, value, traceback);
}

}  // namespace vexhold::ffi
