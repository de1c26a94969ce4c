#pragma once
// The scoring kernel's configuration: thresholds and weights of the coherence scorer and the halt settings of
// the streaming kernel. A configuration is validated before anyone receives it and never changes afterwards.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace vexhold {

struct VexholdConfig {
    double coherence_threshold = 0.6;
    double hard_limit = 0.5;
    double soft_limit = 0.7;
    double w_logic = 0.6;
    double w_fact = 0.4;
    std::uint64_t window_size = 10;
    double window_threshold = 0.55;
    std::uint64_t trend_window = 5;
    double trend_threshold = 0.15;
    std::uint64_t history_window = 5;
    std::uint64_t deadline_ms = 50;
    double logit_entropy_limit = 1.2;

    // Throws VexholdError (config kind) with the first failing check's message.
    void validate() const;

    // Parses one JSON object (all twelve keys) or array (twelve values in field order), then validates.
    static VexholdConfig from_json(std::string_view json);

    std::string repr() const;
};

// One row per field: its name and where it lives in the record. The rows are in field order, which is the order
// of the constructor's parameters and of the JSON array form; the JSON reader and the binding walk this table
// instead of naming the fields again.
template <class T>
struct ConfigField {
    const char* name;
    T VexholdConfig::*member;
};

inline constexpr std::tuple CONFIG_FIELDS{
    ConfigField<double>{"coherence_threshold", &VexholdConfig::coherence_threshold},
    ConfigField<double>{"hard_limit", &VexholdConfig::hard_limit},
    ConfigField<double>{"soft_limit", &VexholdConfig::soft_limit},
    ConfigField<double>{"w_logic", &VexholdConfig::w_logic},
    ConfigField<double>{"w_fact", &VexholdConfig::w_fact},
    ConfigField<std::uint64_t>{"window_size", &VexholdConfig::window_size},
    ConfigField<double>{"window_threshold", &VexholdConfig::window_threshold},
    ConfigField<std::uint64_t>{"trend_window", &VexholdConfig::trend_window},
    ConfigField<double>{"trend_threshold", &VexholdConfig::trend_threshold},
    ConfigField<std::uint64_t>{"history_window", &VexholdConfig::history_window},
    ConfigField<std::uint64_t>{"deadline_ms", &VexholdConfig::deadline_ms},
    ConfigField<double>{"logit_entropy_limit", &VexholdConfig::logit_entropy_limit},
};

inline constexpr std::size_t CONFIG_FIELD_COUNT = std::tuple_size_v<decltype(CONFIG_FIELDS)>;

}  // namespace vexhold
