#pragma once
// Parameter lists of host-visible callables: names and defaults, the call-shape checks that place positional
// and keyword arguments into slots, and the text signature the interpreter shows in help().
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "python.hpp"

namespace vexhold::ffi {

// One parameter: `arg("alpha")` is required, `arg("alpha") = 0.5` has a default. The default is kept as an
// interpreter object and converted like a passed value, so a default can never disagree with its conversion.
class Arg {
public:
    explicit Arg(const char* name) : name_(name) {}

    Arg& operator=(std::nullopt_t);  // None
    Arg& operator=(bool value);
    Arg& operator=(double value);
    Arg& operator=(int value);
    Arg& operator=(std::int64_t value);
    Arg& operator=(std::uint64_t value);

    const char* name() const noexcept { return name_; }
    PyObject* default_value() const noexcept { return default_.get(); }
    const std::string& default_text() const noexcept { return default_text_; }

private:
    void set_default(Ref value, std::string text);
    const char* name_;
    Ref default_;
    std::string default_text_;
};

inline Arg arg(const char* name) { return Arg(name); }

enum class Receiver { none, instance };

// Everything a call needs besides the target: the full name used in call-shape errors ("rust_mean()",
// "RustBM25.query()"), the parameters in order and the rendered docstring with its text signature.
class Signature {
public:
    // `owner` is the class name for methods and constructors, empty for module functions.
    Signature(std::string owner, std::string name, std::initializer_list<Arg> params, Receiver receiver,
              const std::string& description);

    const std::string& name() const noexcept { return name_; }
    const std::string& full_name() const noexcept { return full_name_; }
    const std::string& doc() const noexcept { return doc_; }
    const std::vector<Arg>& params() const noexcept { return params_; }

    // Places the arguments of a vectorcall-style call into `slots` (borrowed; null where the caller gave
    // nothing), raising the interpreter's TypeError texts for a wrong call shape.
    void bind(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** slots) const;
    // The same for a tuple-and-dict call (constructors).
    void bind(PyObject* args, PyObject* kwargs, PyObject** slots) const;

private:
    void place_keyword(PyObject* key, PyObject* value, Py_ssize_t nargs, PyObject** slots) const;
    void check_positional_count(Py_ssize_t nargs) const;
    void check_required(Py_ssize_t nargs, PyObject** slots) const;

    std::string name_;
    std::string full_name_;
    std::vector<Arg> params_;
    std::size_t required_ = 0;
    std::string doc_;
};

// Python's repr of a float (used for defaults in text signatures): "0.5", "8.0", "1e-06".
std::string python_float_repr(double value);

}  // namespace vexhold::ffi
