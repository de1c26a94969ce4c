#pragma once
// The one place that includes the interpreter's headers. Only the stable ABI of 3.10 and later is used, so a
// single binary serves every later interpreter.
#ifndef Py_LIMITED_API
#define Py_LIMITED_API 0x030A0000
#endif
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace vexhold::ffi {

// An exception is already set in the interpreter; unwind to the fault guard, which returns the failure.
struct PythonError {};

// Turns a null result of a C API call into a PythonError.
inline PyObject* check(PyObject* result) {
    if (result == nullptr) throw PythonError{};
    return result;
}

// An owned reference. Every object the binding layer creates or keeps passes through one.
class Ref {
public:
    Ref() noexcept = default;
    static Ref steal(PyObject* object) noexcept { return Ref(object); }
    static Ref borrow(PyObject* object) noexcept {
        Py_XINCREF(object);
        return Ref(object);
    }
    // Steals a new reference from a C API call, turning a null result into a PythonError.
    static Ref checked(PyObject* object) { return Ref(check(object)); }

    Ref(const Ref& other) noexcept : object_(other.object_) { Py_XINCREF(object_); }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() { Py_XDECREF(object_); }

    PyObject* get() const noexcept { return object_; }
    PyObject* release() noexcept { return std::exchange(object_, nullptr); }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    explicit Ref(PyObject* object) noexcept : object_(object) {}
    PyObject* object_ = nullptr;
};

}  // namespace vexhold::ffi
