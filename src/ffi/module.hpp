#pragma once
// What the module defines and how it is added to the module object: every subsystem's binding file declares
// its functions and classes into one Definitions object; the registration table then adds them by name, in
// its own fixed order.
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "callable.hpp"

namespace vexhold::ffi {

// The storage behind one class's type object. The interpreter keeps pointers into it (the type name,
// the method and property tables), so it lives until the process ends.
struct ClassBlueprint {
    std::string name;
    std::string qualified_name;
    std::string doc;
    unsigned int flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION;
    int basic_size = 0;
    std::deque<Signature> signatures;
    std::deque<std::string> texts;
    std::vector<PyMethodDef> methods;
    std::vector<PyGetSetDef> properties;
    std::vector<PyType_Slot> slots;
    PyTypeObject** registry = nullptr;

    const char* keep(std::string text) { return texts.emplace_back(std::move(text)).c_str(); }
    PyObject* make_type(PyObject* module);
};

template <class T>
void destroy_instance(PyObject* self) {
    auto* instance = Instance<T>::from(self);
    PyTypeObject* type = Py_TYPE(self);
    // The collector must not visit an object whose value is being destroyed.
    if (PyType_GetFlags(type) & Py_TPFLAGS_HAVE_GC) PyObject_GC_UnTrack(self);
    if (instance->constructed) {
        instance->value().~T();
        instance->constructed = false;
    }
    auto free = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free(self);
    Py_DECREF(type);
}

// Reports the host objects an instance holds to the cycle collector, so that a stored callback that refers
// back to its owner does not keep both alive for ever. `Visit(const T&, visitproc, void*)` returns the first
// non-zero result of `visit`, as Py_VISIT does.
template <class T, auto Visit>
int traverse_instance(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(reinterpret_cast<PyObject*>(Py_TYPE(self)));  // instances of heap types own their type
    auto* instance = Instance<T>::from(self);
    if (!instance->constructed) return 0;
    return Visit(std::as_const(instance->value()), visit, arg);
}

// Declares one host-visible class: `Class<Scorer>& c = defs.add_class<Scorer>("RustCoherenceScorer", doc)`,
// then `c.constructor<factory>(...)`, `c.method<&Scorer::review>("review", {arg("prompt"), ...}, doc)`.
template <class T>
class Class {
public:
    explicit Class(ClassBlueprint& blueprint) : blueprint_(blueprint) {
        ClassRegistry<T>::name = blueprint.name;
        blueprint.registry = &ClassRegistry<T>::type;
        blueprint.basic_size = static_cast<int>(sizeof(Instance<T>));
        blueprint.slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(&destroy_instance<T>)});
    }

    // The constructor is `Factory(args...)`, which returns the new T by value.
    template <auto Factory>
    Class& constructor(std::initializer_list<Arg> params) {
        const Signature& signature = blueprint_.signatures.emplace_back(blueprint_.name, "__new__", params, Receiver::none, blueprint_.doc);
        Bound<Factory, T>::attach(signature);
        blueprint_.doc = signature.doc();
        blueprint_.flags &= ~static_cast<unsigned int>(Py_TPFLAGS_DISALLOW_INSTANTIATION);
        blueprint_.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&call_constructor<T, Factory>)});
        return *this;
    }

    template <auto Fn, Hold H = Hold::deduce>
    Class& method(const char* name, std::initializer_list<Arg> params, const char* doc = "") {
        const Signature& signature = blueprint_.signatures.emplace_back(blueprint_.name, name, params, Receiver::instance, doc);
        Bound<Fn, T>::attach(signature);
        add_method(signature, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&call_method<T, Fn, H>)),
                   0);
        return *this;
    }

    template <auto Fn>
    Class& static_method(const char* name, std::initializer_list<Arg> params, const char* doc = "") {
        const Signature& signature = blueprint_.signatures.emplace_back(blueprint_.name, name, params, Receiver::none, doc);
        Bound<Fn, T>::attach(signature);
        add_method(signature, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&call_function<Fn, T>)),
                   METH_STATIC);
        return *this;
    }

    // A read-only property: `Getter` is a data member pointer, a const member function or `(const T&) -> V`.
    template <auto Getter>
    Class& property(const char* name, const char* doc = "") {
        blueprint_.properties.push_back({blueprint_.keep(name), &get_property<T, Getter>, nullptr, doc_or_null(doc), nullptr});
        return *this;
    }

    // A property with a setter `(T&, V)`: the value is converted first, then the object is held exclusively.
    template <auto Getter, auto Setter>
    Class& property(const char* name, const char* doc = "") {
        blueprint_.properties.push_back(
            {blueprint_.keep(name), &get_property<T, Getter>, &set_property<T, Setter>, doc_or_null(doc), nullptr});
        return *this;
    }

    // For a class whose objects keep host objects: takes part in cycle collection (see traverse_instance).
    template <auto Visit>
    Class& traverse() {
        blueprint_.flags |= Py_TPFLAGS_HAVE_GC;
        blueprint_.slots.push_back({Py_tp_traverse, reinterpret_cast<void*>(&traverse_instance<T, Visit>)});
        return *this;
    }

    template <auto Fn>
    Class& repr() {
        blueprint_.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&call_repr<T, Fn>)});
        return *this;
    }

    // What the host's len() gives: `Fn` is a const member function or `(const T&) -> size`.
    template <auto Fn>
    Class& len() {
        blueprint_.slots.push_back({Py_sq_length, reinterpret_cast<void*>(&call_len<T, Fn>)});
        return *this;
    }

private:
    void add_method(const Signature& signature, PyCFunction entry, int extra_flags) {
        blueprint_.methods.push_back({signature.name().c_str(), entry, METH_FASTCALL | METH_KEYWORDS | extra_flags,
                                 signature.doc().c_str()});
    }
    const char* doc_or_null(const char* doc) { return *doc == '\0' ? nullptr : blueprint_.keep(doc); }

    ClassBlueprint& blueprint_;
};

class Definitions {
public:
    void value(const char* name, std::string text);

    template <auto Fn>
    void function(const char* name, std::initializer_list<Arg> params, const char* doc = "") {
        const Signature& signature = signatures_.emplace_back("", name, params, Receiver::none, doc);
        Bound<Fn, void>::attach(signature);
        auto entry = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&call_function<Fn, void>));
        PyMethodDef& def = functions_.emplace_back(
            PyMethodDef{signature.name().c_str(), entry, METH_FASTCALL | METH_KEYWORDS, signature.doc().c_str()});
        declare(name, Entry{Entry::Kind::function, &def, nullptr, {}});
    }

    template <class T>
    Class<T> add_class(const char* name, const char* doc = "") {
        ClassBlueprint& blueprint = classes_.emplace_back();
        blueprint.name = name;
        blueprint.qualified_name = std::string("vexhold_kernel.") + name;
        blueprint.doc = doc;
        declare(name, Entry{Entry::Kind::type, nullptr, &blueprint, {}});
        return Class<T>(blueprint);
    }

    // Adds every definition to `module` in `order`; each name must be defined exactly once.
    void register_all(PyObject* module, std::span<const std::string_view> order) const;

private:
    struct Entry {
        enum class Kind { value, function, type } kind;
        PyMethodDef* function;
        ClassBlueprint* type;
        std::string text;
    };
    void declare(const char* name, Entry entry);
    PyObject* make(const Entry& entry, PyObject* module) const;

    std::deque<Signature> signatures_;
    std::deque<PyMethodDef> functions_;
    std::deque<ClassBlueprint> classes_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace vexhold::ffi
