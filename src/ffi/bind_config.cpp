#include "bindings.hpp"
#include "types/config.hpp"

namespace vexhold::bindings {
namespace {

VexholdConfig make_config(double coherence_threshold, double hard_limit, double soft_limit, double w_logic,
                          double w_fact, std::uint64_t window_size, double window_threshold,
                          std::uint64_t trend_window, double trend_threshold, std::uint64_t history_window,
                          std::uint64_t deadline_ms, double logit_entropy_limit) {
    VexholdConfig config{coherence_threshold, hard_limit,     soft_limit,      w_logic,
                         w_fact,              window_size,    window_threshold, trend_window,
                         trend_threshold,     history_window, deadline_ms,     logit_entropy_limit};
    config.validate();
    return config;
}

}  // namespace

void define_config(ffi::Definitions& definitions) {
    using ffi::arg;
    const VexholdConfig defaults;
    definitions.add_class<VexholdConfig>("VexholdConfig", "Python-visible configuration for the Vexhold Kernel.")
        .constructor<make_config>({
            arg("coherence_threshold") = defaults.coherence_threshold,
            arg("hard_limit") = defaults.hard_limit,
            arg("soft_limit") = defaults.soft_limit,
            arg("w_logic") = defaults.w_logic,
            arg("w_fact") = defaults.w_fact,
            arg("window_size") = defaults.window_size,
            arg("window_threshold") = defaults.window_threshold,
            arg("trend_window") = defaults.trend_window,
            arg("trend_threshold") = defaults.trend_threshold,
            arg("history_window") = defaults.history_window,
            arg("deadline_ms") = defaults.deadline_ms,
            arg("logit_entropy_limit") = defaults.logit_entropy_limit,
        })
        .static_method<VexholdConfig::from_json>("from_json", {arg("json")}, "Construct from JSON string.")
        .repr<&VexholdConfig::repr>();
}

}  // namespace vexhold::bindings
