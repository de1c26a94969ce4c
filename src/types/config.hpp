#pragma once
// The scoring kernel's configuration: thresholds and weights of the coherence scorer and the halt settings of
// the streaming kernel. A configuration is validated before anyone receives it and never changes afterwards.
#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace vexhold
