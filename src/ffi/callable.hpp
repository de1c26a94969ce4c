#pragma once
// The entry points the interpreter calls. Each wraps one C++ callable chosen at compile time: it places the
// arguments, converts them in parameter order (attaching the parameter note to a failure), takes the hold on
// the object for a method, runs the callable inside the fault guard and converts the result.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "caster.hpp"
#include "instance.hpp"
#include "signature.hpp"

namespace vexhold::ffi {

// ---- the shape of a callable: its result and its parameters as std::invoke sees them -------------------

template <class F>
struct Shape;

template <class R, class... A>
struct Shape<R (*)(A...)> {
    using result = R;
    using params = std::tuple<A...>;
};
template <class R, class... A>
struct Shape<R (*)(A...) noexcept> : Shape<R (*)(A...)> {};
template <class R, class C, class... A>
struct Shape<R (C::*)(A...)> {
    using result = R;
    using params = std::tuple<C&, A...>;
};
template <class R, class C, class... A>
struct Shape<R (C::*)(A...) const> {
    using result = R;
    using params = std::tuple<const C&, A...>;
};
template <class R, class C, class... A>
struct Shape<R (C::*)(A...) noexcept> : Shape<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Shape<R (C::*)(A...) const noexcept> : Shape<R (C::*)(A...) const> {};

template <class Tuple>
struct DropFirst;
template <class First, class... Rest>
struct DropFirst<std::tuple<First, Rest...>> {
    using type = std::tuple<Rest...>;
};

// A lambda is shaped by its call operator, without the closure itself.
template <class L>
    requires requires { &L::operator(); }
struct Shape<L> {
    using inner = Shape<decltype(&L::operator())>;
    using result = typename inner::result;
    using params = typename DropFirst<typename inner::params>::type;
};

template <auto Fn>
using ShapeOf = Shape<std::remove_cv_t<decltype(Fn)>>;

// ---- where each callable finds its signature -------------------------------------------------------------

// One signature per (callable, owner); set once when the module's definitions are built.
template <auto Fn, class Owner>
struct Bound {
    static inline const Signature* signature = nullptr;
    static void attach(const Signature& signature_) {
        if (signature != nullptr && signature != &signature_) {
            throw InternalFault("one C++ callable is bound twice: " + signature_.full_name());
        }
        signature = &signature_;
    }
};

// ---- argument conversion ----------------------------------------------------------------------------------

template <class P>
using Loaded = decltype(Caster<std::remove_cvref_t<P>>::load(nullptr));

template <class P>
Loaded<P> load_argument(PyObject* slot, const Arg& param) {
    try {
        return Caster<std::remove_cvref_t<P>>::load(slot != nullptr ? slot : param.default_value());
    } catch (const PythonError&) {
        add_processing_note(param.name());
        throw;
    }
}

// Converts every argument, left to right (braced initialisation fixes the order), into owned storage.
template <class... P, std::size_t... I>
std::tuple<Loaded<P>...> load_arguments(std::tuple<P...>*, PyObject* const* slots, const Signature& signature,
                                        std::index_sequence<I...>) {
    return std::tuple<Loaded<P>...>{load_argument<P>(slots[I], signature.params()[I])...};
}

template <class Params>
auto load_all(PyObject* const* slots, const Signature& signature) {
    return load_arguments(static_cast<Params*>(nullptr), slots, signature,
                          std::make_index_sequence<std::tuple_size_v<Params>>{});
}

// Calls `Fn(leading..., converted arguments...)`; a result returned by value is never copied or moved.
template <auto Fn, class Params, class... Leading, class Storage>
decltype(auto) invoke_loaded(Storage& storage, Leading&&... leading) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        return std::invoke(Fn, std::forward<Leading>(leading)...,
                           static_cast<std::tuple_element_t<I, Params>>(std::move(std::get<I>(storage)))...);
    }(std::make_index_sequence<std::tuple_size_v<Params>>{});
}

// The same, with the result converted for the host.
template <auto Fn, class Params, class... Leading, class Storage>
PyObject* invoke_and_convert(Storage& storage, Leading&&... leading) {
    if constexpr (std::is_void_v<typename ShapeOf<Fn>::result>) {
        invoke_loaded<Fn, Params>(storage, std::forward<Leading>(leading)...);
        return Caster<void>::cast();
    } else {
        return to_python(invoke_loaded<Fn, Params>(storage, std::forward<Leading>(leading)...));
    }
}

// A fixed-size array of slots; one element even for a callable without parameters.
template <class Params>
using Slots = std::array<PyObject*, std::tuple_size_v<Params> + 1>;

// ---- module functions and static methods ----------------------------------------------------------------

template <auto Fn, class Owner>
PyObject* call_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&] {
        using Params = typename ShapeOf<Fn>::params;
        const Signature& signature = *Bound<Fn, Owner>::signature;
        Slots<Params> slots;
        signature.bind(args, nargs, kwnames, slots.data());
        auto storage = load_all<Params>(slots.data(), signature);
        return invoke_and_convert<Fn, Params>(storage);
    });
}

// ---- methods ---------------------------------------------------------------------------------------------

template <auto Fn>
using SelfParam = std::tuple_element_t<0, typename ShapeOf<Fn>::params>;

// A method that takes its object by non-const reference changes it, so it holds the object exclusively unless
// the binding asks for Hold::shared.
template <auto Fn, Hold H>
constexpr bool holds_exclusively() {
    return H == Hold::deduce && !std::is_const_v<std::remove_reference_t<SelfParam<Fn>>>;
}

template <class T, auto Fn, Hold H>
PyObject* call_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guard([&] {
        using Params = typename DropFirst<typename ShapeOf<Fn>::params>::type;
        const Signature& signature = *Bound<Fn, T>::signature;
        Slots<Params> slots;
        signature.bind(args, nargs, kwnames, slots.data());
        auto storage = load_all<Params>(slots.data(), signature);
        auto* instance = Instance<T>::from(self);
        if constexpr (holds_exclusively<Fn, H>()) {
            ExclusiveHold hold(instance->holds);
            return invoke_and_convert<Fn, Params>(storage, instance->value());
        } else {
            // A const method, or a changing method bound with a shared hold: such an object guards its own state
            // with locks.
            SharedHold hold(instance->holds);
            return invoke_and_convert<Fn, Params>(storage, instance->value());
        }
    });
}

// ---- constructors ------------------------------------------------------------------------------------------

template <class T, auto Factory>
PyObject* call_constructor(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return guard([&] {
        using Params = typename ShapeOf<Factory>::params;
        const Signature& signature = *Bound<Factory, T>::signature;
        Slots<Params> slots;
        signature.bind(args, kwargs, slots.data());
        auto storage = load_all<Params>(slots.data(), signature);
        // `type` is the class called, which may be a subclass defined by the host.
        return new_instance<T>(type, [&] { return invoke_loaded<Factory, Params>(storage); });
    });
}

// ---- properties and representation --------------------------------------------------------------------------

template <class T, auto Getter>
PyObject* get_property(PyObject* self, void*) {
    return guard([&] {
        auto* instance = Instance<T>::from(self);
        SharedHold hold(instance->holds);
        return to_python(std::invoke(Getter, std::as_const(instance->value())));
    });
}

template <class T, auto Setter>
int set_property(PyObject* self, PyObject* value, void*) {
    return guard_status([&] {
        if (value == nullptr) raise(PyExc_AttributeError, "property has no deleter");
        using V = std::tuple_element_t<1, typename ShapeOf<Setter>::params>;
        Loaded<V> loaded = [&] {
            try {
                return Caster<std::remove_cvref_t<V>>::load(value);
            } catch (const PythonError&) {
                add_processing_note("value");
                throw;
            }
        }();
        auto* instance = Instance<T>::from(self);
        ExclusiveHold hold(instance->holds);
        std::invoke(Setter, instance->value(), static_cast<V>(std::move(loaded)));
    });
}

template <class T, auto Fn>
PyObject* call_repr(PyObject* self) {
    return guard([&] {
        auto* instance = Instance<T>::from(self);
        SharedHold hold(instance->holds);
        return to_python(std::invoke(Fn, std::as_const(instance->value())));
    });
}

template <class T, auto Fn>
Py_ssize_t call_len(PyObject* self) {
    Py_ssize_t length = -1;
    guard_status([&] {
        auto* instance = Instance<T>::from(self);
        SharedHold hold(instance->holds);
        auto n = std::invoke(Fn, std::as_const(instance->value()));
        if (n > static_cast<decltype(n)>(PY_SSIZE_T_MAX)) throw InternalFault("length does not fit Py_ssize_t");
        length = static_cast<Py_ssize_t>(n);
    });
    return length;
}

}  // namespace vexhold::ffi
