#pragma once
// Calling back into host code: a host callable stored by a module object, called with C++ arguments.
#include <utility>

#include "caster.hpp"

namespace vexhold::ffi {

// The positional-argument tuple of a call, each argument converted to an interpreter object. Kept apart from
// the call so that a caller can tell a failure to build the arguments from an exception raised by the callee.
template <class... A>
Ref pack_arguments(A&&... args) {
    Ref arguments = Ref::checked(PyTuple_New(sizeof...(A)));
    Py_ssize_t index = 0;
    (PyTuple_SetItem(arguments.get(), index++, to_python(std::forward<A>(args))), ...);
    return arguments;
}

// Calls `callable(args...)` with each argument converted to an interpreter object. Returns the result, or throws
// PythonError with the host's exception set; callers decide whether to absorb it (see panic_is_pending).
template <class... A>
Ref call(PyObject* callable, A&&... args) {
    Ref arguments = pack_arguments(std::forward<A>(args)...);
    return Ref::checked(PyObject_Call(callable, arguments.get(), nullptr));
}

}  // namespace vexhold::ffi
