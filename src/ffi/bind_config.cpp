#include <tuple>

#include "bindings.hpp"
#include "types/config.hpp"

namespace vexhold::bindings {
namespace {

// The constructor takes one parameter per field of the table, of the field's type and in field order, and
// validates the record it fills.
template <class Fields>
struct ConfigConstructor;

template <class... T>
struct ConfigConstructor<std::tuple<ConfigField<T>...>> {
    static VexholdConfig make(T... values) {
        VexholdConfig config;
        std::apply([&](const auto&... field) { ((config.*field.member = values), ...); }, CONFIG_FIELDS);
        config.validate();
        return config;
    }
};

constexpr auto make_config = &ConfigConstructor<std::remove_const_t<decltype(CONFIG_FIELDS)>>::make;

}  // namespace

void define_config(ffi::Definitions& definitions) {
    const VexholdConfig defaults;
    auto config = definitions.add_class<VexholdConfig>("VexholdConfig",
                                                       "Python-visible configuration for the Vexhold Kernel.");
    // Each parameter defaults to its field's default.
    std::apply(
        [&](const auto&... field) {
            config.constructor<make_config>({(ffi::arg(field.name) = defaults.*field.member)...});
        },
        CONFIG_FIELDS);
    config.static_method<VexholdConfig::from_json>("from_json", {ffi::arg("json")}, "Construct from JSON string.")
        .repr<&VexholdConfig::repr>();
}

}  // namespace vexhold::bindings
