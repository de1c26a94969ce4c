// The module's entry point and its table of contents: every host-visible name, in the order the module adds
// them. Host code and tests rely on this order (it is the order of __all__).
#include <string_view>

#include "bindings.hpp"

namespace vexhold::bindings {
namespace {

constexpr std::string_view registration_order[] = {
    "__version__",
    "VexholdConfig",
    "rust_bulletproof_prove_threshold",
    "rust_bulletproof_verify_threshold",
};

const ffi::Definitions& definitions() {
    // Built once per process, on the first import; later imports reuse the same functions and types. Never
    // destroyed: it holds interpreter objects, which must not be released after the interpreter has finalised.
    static const ffi::Definitions* all = [] {
        auto* d = new ffi::Definitions;
        d->value("__version__", "0.1.3");
        define_config(*d);
        define_zk(*d);
        return d;
    }();
    return *all;
}

int execute(PyObject* module) {
    return ffi::guard_status([&] {
        if (!PyModule_Check(module)) ffi::raise_not_instance(module, "module");
        definitions().register_all(module, registration_order);
    });
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&execute)},
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "vexhold_kernel", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace vexhold::bindings

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_vexhold_kernel() {
    return PyModuleDef_Init(&vexhold::bindings::module_definition);
}
