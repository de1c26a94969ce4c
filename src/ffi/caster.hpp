#pragma once
// Conversions between interpreter objects and C++ values, one Caster per kind of value.
//
// Caster<T>::load(PyObject*) converts an argument (throwing PythonError with the interpreter's exception set)
// and returns something a parameter of type T can be initialised from; Caster<T>::cast(value) returns a new
// reference. The primary template, for the module's own classes, lives in instance.hpp.
#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "errors.hpp"
#include "python.hpp"
#include "text/utf8_text.hpp"

namespace vexhold::ffi {

template <class T, class Enable = void>
struct Caster;

template <class T>
PyObject* to_python(T&& value) {
    return Caster<std::remove_cvref_t<T>>::cast(std::forward<T>(value));
}

// ---- numbers -------------------------------------------------------------------------------------------

template <>
struct Caster<double> {
    static double load(PyObject* object) {
        double value = PyFloat_AsDouble(object);
        if (value == -1.0 && PyErr_Occurred()) throw PythonError{};
        return value;
    }
    static PyObject* cast(double value) { return check(PyFloat_FromDouble(value)); }
};

template <std::integral T>
    requires(!std::same_as<T, bool>)
struct Caster<T> {
    static T load(PyObject* object) {
        Ref index = Ref::checked(PyNumber_Index(object));
        if constexpr (std::same_as<T, unsigned long long> || std::same_as<T, unsigned long>) {
            unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
            if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonError{};
            return static_cast<T>(value);
        } else {
            long long value = PyLong_AsLongLong(index.get());
            if (value == -1 && PyErr_Occurred()) throw PythonError{};
            if constexpr (!std::same_as<T, long long> && !std::same_as<T, long>) {
                if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
                    value > static_cast<long long>(std::numeric_limits<T>::max())) {
                    raise(PyExc_OverflowError, "out of range integral type conversion attempted");
                }
            }
            return static_cast<T>(value);
        }
    }
    static PyObject* cast(T value) {
        if constexpr (std::is_signed_v<T>) return check(PyLong_FromLongLong(value));
        else return check(PyLong_FromUnsignedLongLong(value));
    }
};

template <>
struct Caster<bool> {
    static bool load(PyObject* object);
    static PyObject* cast(bool value) { return Ref::borrow(value ? Py_True : Py_False).release(); }
};

// ---- text and bytes ------------------------------------------------------------------------------------

// A borrowed view of a str argument's UTF-8 form; valid while the argument lives, which is the whole call.
template <>
struct Caster<std::string_view> {
    // Inline, since lists of str load one item after another: the exact type is tested in place, and only a
    // subclass takes the interpreter's test.
    static std::string_view load(PyObject* object) {
        if (!PyUnicode_CheckExact(object) && !PyUnicode_Check(object)) raise_not_instance(object, "str");
        Py_ssize_t size = 0;
        const char* text = PyUnicode_AsUTF8AndSize(object, &size);
        if (text == nullptr) throw PythonError{};
        return {text, static_cast<std::size_t>(size)};
    }
    static PyObject* cast(std::string_view text) {
        return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    }
};

// A str argument's UTF-8 form as text the regex layer searches without checking it again: the interpreter only
// hands over well-formed UTF-8 (a str with a lone surrogate fails to convert).
template <>
struct Caster<text::Utf8Text> {
    static text::Utf8Text load(PyObject* object) {
        return text::Utf8Text::vouched_for(Caster<std::string_view>::load(object));
    }
};

template <>
struct Caster<std::string> {
    static std::string load(PyObject* object) { return std::string(Caster<std::string_view>::load(object)); }
    static PyObject* cast(const std::string& text) { return Caster<std::string_view>::cast(text); }
};

// Byte strings: bytes or bytearray are copied; any other sequence must hold ints in 0..255. Results are bytes.
using ByteString = std::vector<std::uint8_t>;

template <>
struct Caster<ByteString> {
    static ByteString load(PyObject* object);
    static PyObject* cast(const ByteString& bytes) {
        return check(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<Py_ssize_t>(bytes.size())));
    }
};

// A parameter that accepts only `bytes` (or a subclass), borrowed for the call.
struct BytesOnly {
    std::span<const std::uint8_t> bytes;
    operator std::span<const std::uint8_t>() const noexcept { return bytes; }
};

template <>
struct Caster<BytesOnly> {
    static BytesOnly load(PyObject* object);
};

// A list of byte strings read in place for the call: `bytes` items are viewed where they lie, each kept alive
// by a reference; any other item (bytearray, a sequence of ints) is converted into a private copy. A long list
// of digests then costs no allocation per item.
class ByteStringViews {
public:
    using View = std::span<const std::uint8_t>;
    operator std::span<const View>() const noexcept { return views_; }

private:
    friend struct Caster<std::span<const View>>;
    std::vector<Ref> holds_;
    // Moving a vector keeps its buffer, so views into copies stay valid as this list grows.
    std::vector<ByteString> copies_;
    std::vector<View> views_;
};

template <>
struct Caster<std::span<const ByteStringViews::View>> {
    static ByteStringViews load(PyObject* object);
};

// ---- containers ----------------------------------------------------------------------------------------

namespace detail {
// Refuses str and non-sequences with the texts of the list row; returns a size hint for reservation.
std::size_t check_sequence(PyObject* object);
void check_tuple(PyObject* object, std::size_t expected);
}  // namespace detail

// Whether a loaded value views storage of the object it came from (a str's UTF-8 form, or a tuple of them), so
// that the object must outlive the value.
template <class T>
inline constexpr bool VIEWS_ITS_OBJECT = false;
template <>
inline constexpr bool VIEWS_ITS_OBJECT<std::string_view> = true;
template <>
inline constexpr bool VIEWS_ITS_OBJECT<text::Utf8Text> = true;
template <class A, class B>
inline constexpr bool VIEWS_ITS_OBJECT<std::pair<A, B>> = VIEWS_ITS_OBJECT<A> || VIEWS_ITS_OBJECT<B>;
template <class... Es>
inline constexpr bool VIEWS_ITS_OBJECT<std::tuple<Es...>> = (VIEWS_ITS_OBJECT<Es> || ...);

// A list of such values read in place for the call: each item is viewed where it lies and stays alive as long as
// this list, even when the sequence makes its items afresh on each access or the host changes it meanwhile.
// A list of str or of pairs of str then costs no copy of its texts.
template <class E>
class HeldItems {
public:
    operator std::span<const E>() const noexcept { return items_; }

private:
    friend struct Caster<std::span<const E>>;
    Ref all_items_;           // a tuple holding every item, when the sequence is a list or a tuple
    std::vector<Ref> holds_;  // each item, for any other sequence
    std::vector<E> items_;
};

// ---- any object ----------------------------------------------------------------------------------------

// A host object taken as it is (a callable stored for later, a result built by hand).
template <>
struct Caster<Ref> {
    static Ref load(PyObject* object) { return Ref::borrow(object); }
    static PyObject* cast(Ref object) { return object ? object.release() : Ref::borrow(Py_None).release(); }
};

template <>
struct Caster<void> {
    static PyObject* cast() { return Ref::borrow(Py_None).release(); }
};

template <>
struct Caster<std::nullopt_t> {
    static PyObject* cast(std::nullopt_t) { return Ref::borrow(Py_None).release(); }
};

namespace detail {
// Calls `visit(Ref item)` for each element of a sequence, in order, visiting it once. Lists and tuples are read
// by index, which is several times faster than the iterator protocol; a list is re-measured on every step
// because visiting an element may run host code that shrinks it.
template <class Visit>
void for_each_item(PyObject* object, Visit&& visit) {
    if (PyList_CheckExact(object)) {
        for (Py_ssize_t i = 0; i < PyList_Size(object); ++i) visit(Ref::borrow(PyList_GetItem(object, i)));
        return;
    }
    if (PyTuple_CheckExact(object)) {
        const Py_ssize_t size = PyTuple_Size(object);
        for (Py_ssize_t i = 0; i < size; ++i) visit(Ref::borrow(PyTuple_GetItem(object, i)));
        return;
    }
    Ref iterator = Ref::checked(PyObject_GetIter(object));
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) visit(std::move(item));
    if (PyErr_Occurred()) throw PythonError{};
}

// A private copy of a sequence, each element converted by its own caster.
template <class E>
std::vector<E> load_sequence(PyObject* object) {
    std::vector<E> out;
    out.reserve(check_sequence(object));
    for_each_item(object, [&](Ref item) { out.push_back(Caster<E>::load(item.get())); });
    return out;
}

// A new list holding each value of `values`, converted by its own caster (moved out when `values` is an rvalue).
template <class Values>
PyObject* cast_list(Values&& values) {
    Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(values.size())));
    Py_ssize_t index = 0;
    for (auto&& value : values) {
        if constexpr (std::is_rvalue_reference_v<Values&&>) {
            PyList_SetItem(list.get(), index++, to_python(std::move(value)));
        } else {
            PyList_SetItem(list.get(), index++, to_python(value));
        }
    }
    return list.release();
}
}  // namespace detail

template <class E>
struct Caster<std::vector<E>> {
    static std::vector<E> load(PyObject* object) { return detail::load_sequence<E>(object); }
    static PyObject* cast(const std::vector<E>& values) { return detail::cast_list(values); }
    static PyObject* cast(std::vector<E>&& values) { return detail::cast_list(std::move(values)); }
};

// A read-only span parameter is loaded into a private vector that lives for the call.
template <class E>
struct Caster<std::span<const E>> {
    static std::vector<E> load(PyObject* object) { return Caster<std::vector<E>>::load(object); }
    static PyObject* cast(std::span<const E> values) { return detail::cast_list(values); }
};

// Values that view their items: a list or tuple is read from one tuple that holds all its items (the tuple
// itself, or a snapshot of the list); any other sequence's items are held one by one, as it yields them.
template <class E>
    requires VIEWS_ITS_OBJECT<E>
struct Caster<std::span<const E>> {
    static HeldItems<E> load(PyObject* object) {
        HeldItems<E> held;
        held.items_.reserve(detail::check_sequence(object));
        if (PyList_CheckExact(object) || PyTuple_CheckExact(object)) {
            // Loading a view runs no host code, so the snapshot of a list holds what iterating it would give.
            Ref items = PyTuple_CheckExact(object) ? Ref::borrow(object) : Ref::checked(PyList_AsTuple(object));
            const Py_ssize_t size = PyTuple_Size(items.get());
            for (Py_ssize_t i = 0; i < size; ++i) held.items_.push_back(Caster<E>::load(PyTuple_GetItem(items.get(), i)));
            held.all_items_ = std::move(items);
        } else {
            detail::for_each_item(object, [&](Ref item) {
                held.items_.push_back(Caster<E>::load(item.get()));
                held.holds_.push_back(std::move(item));
            });
        }
        return held;
    }
};

template <class E>
struct Caster<std::optional<E>> {
    static std::optional<E> load(PyObject* object) {
        if (object == Py_None) return std::nullopt;
        return std::optional<E>(Caster<E>::load(object));
    }
    static PyObject* cast(const std::optional<E>& value) {
        return value ? to_python(*value) : Ref::borrow(Py_None).release();
    }
};

// Fixed records: std::tuple, std::pair and std::array map to tuples of exactly their length.
template <class... Es>
struct Caster<std::tuple<Es...>> {
    static std::tuple<Es...> load(PyObject* object) {
        detail::check_tuple(object, sizeof...(Es));
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::tuple<Es...>{Caster<Es>::load(PyTuple_GetItem(object, I))...};
        }(std::index_sequence_for<Es...>{});
    }
    template <class Tuple>
    static PyObject* cast(Tuple&& values) {
        Ref tuple = Ref::checked(PyTuple_New(sizeof...(Es)));
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (PyTuple_SetItem(tuple.get(), I, to_python(std::get<I>(std::forward<Tuple>(values)))), ...);
        }(std::index_sequence_for<Es...>{});
        return tuple.release();
    }
};

template <class A, class B>
struct Caster<std::pair<A, B>> {
    static std::pair<A, B> load(PyObject* object) {
        auto [a, b] = Caster<std::tuple<A, B>>::load(object);
        return {std::move(a), std::move(b)};
    }
    static PyObject* cast(const std::pair<A, B>& values) {
        return Caster<std::tuple<A, B>>::cast(std::tuple<const A&, const B&>(values.first, values.second));
    }
};

template <class E, std::size_t N>
struct Caster<std::array<E, N>> {
    static std::array<E, N> load(PyObject* object) {
        detail::check_tuple(object, N);
        std::array<E, N> out{};
        for (std::size_t i = 0; i < N; ++i) out[i] = Caster<E>::load(PyTuple_GetItem(object, static_cast<Py_ssize_t>(i)));
        return out;
    }
    static PyObject* cast(const std::array<E, N>& values) {
        Ref tuple = Ref::checked(PyTuple_New(N));
        for (std::size_t i = 0; i < N; ++i) PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), to_python(values[i]));
        return tuple.release();
    }
};

// ---- named results -------------------------------------------------------------------------------------

namespace detail {
// The interned str of a result key (borrowed), made once per key and reused by every later result.
PyObject* dict_key(const char* key);
}  // namespace detail

// A dict whose keys keep the order in which they are set: make_dict("r_global", r, "step_count", n).
class Dict {
public:
    Dict() : dict_(Ref::checked(PyDict_New())) {}
    template <class V>
    Dict& set(const char* key, V&& value) {
        Ref item = Ref::checked(to_python(std::forward<V>(value)));
        if (PyDict_SetItem(dict_.get(), detail::dict_key(key), item.get()) != 0) throw PythonError{};
        return *this;
    }
    PyObject* release() noexcept { return dict_.release(); }

private:
    Ref dict_;
};

template <>
struct Caster<Dict> {
    static PyObject* cast(Dict dict) { return dict.release(); }
};

template <class... KeyValues>
Dict make_dict(KeyValues&&... key_values) {
    static_assert(sizeof...(KeyValues) % 2 == 0, "make_dict takes key, value pairs");
    Dict dict;
    auto pairs = std::forward_as_tuple(std::forward<KeyValues>(key_values)...);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (dict.set(std::get<2 * I>(pairs), std::get<2 * I + 1>(std::move(pairs))), ...);
    }(std::make_index_sequence<sizeof...(KeyValues) / 2>{});
    return dict;
}

}  // namespace vexhold::ffi
