#pragma once
// How failures cross into the interpreter: the fault guard around every entry point, the panic exception for
// broken invariants, and the small raise helpers the conversions share.
#include <new>
#include <string>
#include <string_view>

#include "python.hpp"
#include "types/error.hpp"

namespace vexhold::ffi {

// The PanicException type: a BaseException subclass created once per process and not added to the module, so
// that `except Exception` in host code does not swallow a broken invariant.
PyObject* panic_exception_type();

// Sets the current exception from a C++ exception that escaped an entry point. Called inside a catch block.
void set_error_from_current_exception() noexcept;

// Runs an entry point's body and turns every C++ exception into a set interpreter exception by the rules of
// types/error.hpp: own refusals become ValueError, memory that cannot be had MemoryError, faults PanicException.
template <class Body>
PyObject* guard(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// The same for slots that report failure as -1.
template <class Body>
int guard_status(Body&& body) noexcept {
    try {
        body();
        return 0;
    } catch (...) {
        set_error_from_current_exception();
        return -1;
    }
}

// Sets an exception of `type` whose one argument is `text`. Every error of the module is set here: the text goes
// over whole (a NUL inside it does not end it) and bytes that are not UTF-8, such as a character cut in two by a
// quote of the host's input, become U+FFFD, so that building the message can never raise an error of its own.
void set_error(PyObject* type, std::string_view text) noexcept;

[[noreturn]] void raise(PyObject* type, std::string_view message);

// The UTF-8 form of a str for use inside a message; a lone surrogate, which UTF-8 cannot hold, is kept as its
// three-byte pattern and so reaches the message as replacement characters instead of failing.
std::string message_text(PyObject* text);

// The qualified name of an object's type, as the host's error texts show it.
std::string type_qualname(PyObject* type);

// TypeError "'{}' object is not an instance of '{}'" ("'None' is not an instance of '{}'" for None).
[[noreturn]] void raise_not_instance(PyObject* object, std::string_view expected);

// Attaches the note "while processing '{name}'" to the exception being raised; a failure to attach is dropped.
void add_processing_note(std::string_view name) noexcept;

// True when the exception being raised is the module's PanicException.
bool panic_is_pending() noexcept;

// Writes the banner and the report of a PanicException raised by a host callback to stderr, leaving the
// exception set so that it propagates out of the call that ran the callback.
void report_resumed_panic() noexcept;

}  // namespace vexhold::ffi
