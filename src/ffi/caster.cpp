#include "caster.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace vexhold::ffi {
namespace {

bool text_attribute_equals(PyObject* object, const char* attribute, std::initializer_list<std::string_view> accepted) {
    Ref value = Ref::steal(PyObject_GetAttrString(object, attribute));
    if (!value) {
        PyErr_Clear();
        return false;
    }
    Py_ssize_t size = 0;
    const char* text = PyUnicode_Check(value.get()) ? PyUnicode_AsUTF8AndSize(value.get(), &size) : nullptr;
    if (text == nullptr) {
        PyErr_Clear();
        return false;
    }
    std::string_view view(text, static_cast<std::size_t>(size));
    return std::find(accepted.begin(), accepted.end(), view) != accepted.end();
}

// numpy's scalar booleans are accepted through their __bool__ so that array elements can be passed directly.
bool is_numpy_bool(PyObject* object) {
    auto* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
    return text_attribute_equals(type, "__module__", {"numpy"}) &&
           text_attribute_equals(type, "__name__", {"bool_", "bool"});
}

PyObject* abc_sequence() {
    // Imported once under the interpreter lock and kept for the life of the process.
    static PyObject* sequence = nullptr;
    if (sequence == nullptr) {
        Ref module = Ref::checked(PyImport_ImportModule("collections.abc"));
        sequence = check(PyObject_GetAttrString(module.get(), "Sequence"));
    }
    return sequence;
}

// The contents of a `bytes` object, valid while the object lives.
std::span<const std::uint8_t> bytes_data(PyObject* bytes) {
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes, &data, &size) != 0) throw PythonError{};
    return {reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)};
}

// A reservation hint never trusts a huge claimed length: memory is earned by the items themselves.
constexpr std::size_t MAX_RESERVED_ITEMS = std::size_t{1} << 20;

}  // namespace

bool Caster<bool>::load(PyObject* object) {
    if (object == Py_True) return true;
    if (object == Py_False) return false;
    if (is_numpy_bool(object)) {
        auto* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
        Ref method = Ref::steal(PyObject_GetAttrString(type, "__bool__"));
        if (!method) {
            PyErr_Clear();
            raise(PyExc_TypeError,
                  "object of type '" + type_qualname(type) + "' does not define a '__bool__' conversion");
        }
        Ref result = Ref::checked(PyObject_CallFunctionObjArgs(method.get(), object, nullptr));
        if (result.get() == Py_True) return true;
        if (result.get() == Py_False) return false;
        raise_not_instance(result.get(), "bool");
    }
    raise_not_instance(object, "bool");
}

ByteString Caster<ByteString>::load(PyObject* object) {
    if (PyBytes_Check(object)) {
        std::span<const std::uint8_t> data = bytes_data(object);
        return ByteString(data.begin(), data.end());
    }
    if (PyByteArray_Check(object)) {
        const char* data = PyByteArray_AsString(object);
        Py_ssize_t size = PyByteArray_Size(object);
        return ByteString(data, data + size);
    }
    return detail::load_sequence<std::uint8_t>(object);
}

BytesOnly Caster<BytesOnly>::load(PyObject* object) {
    if (!PyBytes_Check(object)) raise_not_instance(object, "bytes");
    return {bytes_data(object)};
}

ByteStringViews Caster<std::span<const ByteStringViews::View>>::load(PyObject* object) {
    ByteStringViews list;
    const std::size_t hint = detail::check_sequence(object);
    list.holds_.reserve(hint);
    list.views_.reserve(hint);
    detail::for_each_item(object, [&](Ref item) {
        if (PyBytes_Check(item.get())) {
            list.views_.push_back(bytes_data(item.get()));
            list.holds_.push_back(std::move(item));
        } else {
            ByteString& copy = list.copies_.emplace_back(Caster<ByteString>::load(item.get()));
            list.views_.emplace_back(copy.data(), copy.size());
        }
    });
    return list;
}

namespace detail {

std::size_t check_sequence(PyObject* object) {
    if (PyList_CheckExact(object)) return std::min(static_cast<std::size_t>(PyList_Size(object)), MAX_RESERVED_ITEMS);
    if (PyTuple_CheckExact(object)) return std::min(static_cast<std::size_t>(PyTuple_Size(object)), MAX_RESERVED_ITEMS);
    if (PyUnicode_Check(object)) raise(PyExc_TypeError, "Can't extract `str` to `Vec`");
    if (!PySequence_Check(object)) {
        int is_sequence = PyObject_IsInstance(object, abc_sequence());
        if (is_sequence < 0) throw PythonError{};
        if (is_sequence == 0) raise_not_instance(object, "Sequence");
    }
    Py_ssize_t size = PySequence_Size(object);
    if (size < 0) {
        PyErr_Clear();
        return 0;
    }
    return std::min(static_cast<std::size_t>(size), MAX_RESERVED_ITEMS);
}

void check_tuple(PyObject* object, std::size_t expected) {
    if (!PyTuple_Check(object)) raise_not_instance(object, "tuple");
    Py_ssize_t actual = PyTuple_Size(object);
    if (static_cast<std::size_t>(actual) != expected) {
        raise(PyExc_ValueError, "expected tuple of length " + std::to_string(expected) +
                                    ", but got tuple of length " + std::to_string(actual));
    }
}

}  // namespace detail
// Result dicts are built with the same literal keys on every call, and making and hashing a new str per key
// costs more than many of the computations behind the dict. Each key is therefore made once, interned, and
// kept for the life of the process (like the type objects). The cache is keyed by the text's address and
// checked against the text, so a buffer reused with other text still gets the right key.
PyObject* detail::dict_key(const char* key) {
    static auto* cache = new std::unordered_map<const char*, PyObject*>;
    auto [entry, inserted] = cache->try_emplace(key, nullptr);
    if (!inserted) {
        Py_ssize_t size = 0;
        const char* text = PyUnicode_AsUTF8AndSize(entry->second, &size);
        if (text != nullptr && std::strcmp(text, key) == 0) return entry->second;
        PyErr_Clear();
    }
    PyObject* made = PyUnicode_InternFromString(key);
    if (made == nullptr) {
        if (inserted) cache->erase(entry);
        throw PythonError{};
    }
    if (!inserted) Py_DECREF(entry->second);
    entry->second = made;
    return made;
}

}  // namespace vexhold::ffi
