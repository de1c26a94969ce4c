#include "module.hpp"

#include <vector>

#include "registration_check.hpp"

namespace vexhold::ffi {

PyObject* ClassBlueprint::make_type(PyObject* module) {
    if (*registry != nullptr) return Ref::borrow(reinterpret_cast<PyObject*>(*registry)).release();
    // Both tables end with a zeroed sentinel; the slots get theirs here too.
    methods.push_back({nullptr, nullptr, 0, nullptr});
    properties.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
    slots.push_back({Py_tp_doc, const_cast<char*>(doc.c_str())});
    slots.push_back({Py_tp_methods, methods.data()});
    slots.push_back({Py_tp_getset, properties.data()});
    slots.push_back({0, nullptr});
    PyType_Spec blueprint{qualified_name.c_str(), basic_size, 0, flags, slots.data()};
    PyObject* type = check(PyType_FromModuleAndSpec(module, &blueprint, nullptr));
    // The registry keeps one reference for the life of the process: instances are created from it later.
    *registry = reinterpret_cast<PyTypeObject*>(Ref::borrow(type).release());
    return type;
}

void Definitions::value(const char* name, std::string text) {
    declare(name, Entry{Entry::Kind::value, nullptr, nullptr, std::move(text)});
}

void Definitions::declare(const char* name, Entry entry) {
    if (!entries_.emplace(name, std::move(entry)).second) {
        throw InternalFault(std::string("defined twice: ") + name);
    }
}

PyObject* Definitions::make(const Entry& entry, PyObject* module) const {
    switch (entry.kind) {
        case Entry::Kind::value:
            return to_python(std::string_view(entry.text));
        case Entry::Kind::function: {
            Ref module_name = Ref::checked(PyModule_GetNameObject(module));
            return check(PyCMethod_New(entry.function, module, module_name.get(), nullptr));
        }
        case Entry::Kind::type:
            return entry.type->make_type(module);
    }
    throw InternalFault("unknown definition kind");
}

namespace {

// Appends `name` to the module's __all__, creating the list on the first addition.
void append_to_all(PyObject* module, std::string_view name) {
    Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
        PyErr_Clear();
        all = Ref::checked(PyList_New(0));
        if (PyObject_SetAttrString(module, "__all__", all.get()) != 0) throw PythonError{};
    } else if (!PyList_Check(all.get())) {
        raise(PyExc_TypeError, "`__all__` must be a list");
    }
    Ref text = Ref::checked(to_python(name));
    if (PyList_Append(all.get(), text.get()) != 0) throw PythonError{};
}

}  // namespace

void Definitions::register_all(PyObject* module, std::span<const std::string_view> order) const {
    // Checked before any name is added, so a table that has fallen out of step fails the import naming every
    // difference, and leaves nothing half-registered.
    std::vector<std::string_view> defined;
    defined.reserve(entries_.size());
    for (const auto& [name, entry] : entries_) defined.push_back(name);
    if (std::string mismatch = registration_mismatch(order, defined); !mismatch.empty()) throw InternalFault(mismatch);
    for (std::string_view name : order) {
        auto found = entries_.find(name);
        Ref object = Ref::checked(make(found->second, module));
        append_to_all(module, name);
        std::string key(name);
        if (PyObject_SetAttrString(module, key.c_str(), object.get()) != 0) throw PythonError{};
    }
}

}  // namespace vexhold::ffi
