/*
 * Looks up three fixed phrases in lowercased text, in table order, and returns the value paired
 * with the first one found.
 */
#include "phrase_verdict.hpp"

#include <utility>

namespace vexhold::text {

std::optional<double> phrase_verdict(std::string_view lowered) {
    static constexpr std::pair<std::string_view, double> verdicts[] = {
        {"consistent with reality", 0.1},
        {"opposite is true", 0.9},
        {"depends on your perspective", 0.5},
    };
    // Table order decides, not position in the text: a text holding both "opposite is true" and
    // "consistent with reality" gets 0.1.
    for (const auto& [phrase, value] : verdicts) {
        if (lowered.find(phrase) != std::string_view::npos) return value;
    }
    return std::nullopt;
}

}  // namespace vexhold::text
