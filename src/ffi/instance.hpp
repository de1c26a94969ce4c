#pragma once
// Instances of the module's classes: the C++ object lives inside the interpreter object, beside a hold counter
// that guards it against re-entrant use from host callbacks.
#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "caster.hpp"

namespace vexhold::ffi {

// 0 when free, a positive count of shared holds, or `EXCLUSIVE`. Every change happens with the interpreter
// lock held, so a plain counter suffices; a conflict fails at once instead of waiting.
using HoldCount = std::ptrdiff_t;
inline constexpr HoldCount EXCLUSIVE = -1;

template <class T>
struct Instance {
    PyObject head;
    HoldCount holds;
    bool constructed;
    alignas(T) unsigned char storage[sizeof(T)];

    T& value() noexcept { return *std::launder(reinterpret_cast<T*>(storage)); }
    static Instance* from(PyObject* object) noexcept { return reinterpret_cast<Instance*>(object); }
};

// The type object of each bound class, created once per process when the module first registers it.
template <class T>
struct ClassRegistry {
    static inline PyTypeObject* type = nullptr;
    static inline std::string name;
};

// How a method holds its object: deduced from the method (exclusive when it takes its object by non-const
// reference), or shared whatever the method, for objects that guard their own state with locks.
enum class Hold { deduce, shared };

class SharedHold {
public:
    explicit SharedHold(HoldCount& holds) : holds_(&holds) {
        if (*holds_ == EXCLUSIVE) raise(PyExc_RuntimeError, "Already mutably borrowed");
        ++*holds_;
    }
    SharedHold(SharedHold&& other) noexcept : holds_(std::exchange(other.holds_, nullptr)) {}
    SharedHold& operator=(SharedHold&&) = delete;
    ~SharedHold() {
        if (holds_ != nullptr) --*holds_;
    }

private:
    HoldCount* holds_;
};

class ExclusiveHold {
public:
    explicit ExclusiveHold(HoldCount& holds) : holds_(&holds) {
        if (*holds_ != 0) raise(PyExc_RuntimeError, "Already borrowed");
        *holds_ = EXCLUSIVE;
    }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    ~ExclusiveHold() { *holds_ = 0; }

private:
    HoldCount* holds_;
};

// An argument that is an instance of a bound class, held shared while the call reads it.
template <class T>
class Borrowed {
public:
    explicit Borrowed(PyObject* object)
        : object_(Ref::borrow(object)), hold_(Instance<T>::from(object)->holds) {}
    operator const T&() const noexcept { return Instance<T>::from(object_.get())->value(); }
    const T& get() const noexcept { return *this; }

private:
    Ref object_;
    SharedHold hold_;
};

// Creates a new instance of `type`, T's class or a subclass of it, around a C++ value built by `make` (no copy
// or move of T is needed). The allocation zero-fills the object, so one whose `make` throws is freed unbuilt.
template <class T, class Make>
PyObject* new_instance(PyTypeObject* type, Make&& make) {
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    Ref object = Ref::checked(alloc(type, 0));
    auto* instance = Instance<T>::from(object.get());
    instance->holds = 0;
    new (instance->storage) T(make());
    instance->constructed = true;
    return object.release();
}

// The same for T's own class.
template <class T, class Make>
PyObject* new_instance(Make&& make) {
    PyTypeObject* type = ClassRegistry<T>::type;
    if (type == nullptr) throw InternalFault("class used before it was registered");
    return new_instance<T>(type, std::forward<Make>(make));
}

// The primary caster serves the module's own classes: an argument must be an instance of the class, and a
// result becomes a new instance that owns the returned value.
template <class T, class Enable>
struct Caster {
    static Borrowed<T> load(PyObject* object) {
        PyTypeObject* type = ClassRegistry<T>::type;
        if (type == nullptr || !PyObject_TypeCheck(object, type)) raise_not_instance(object, ClassRegistry<T>::name);
        return Borrowed<T>(object);
    }
    template <class V>
    static PyObject* cast(V&& value) {
        return new_instance<T>([&]() -> T { return std::forward<V>(value); });
    }
};

}  // namespace vexhold::ffi
