#pragma once
// Numeric claims in a model's answer that contradict themselves or common knowledge.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8_text.hpp"

namespace vexhold::heuristics {

struct NumericIssue {
    std::string category;  // "arithmetic", "date_logic", "probability", "magnitude" or "internal"
    std::string message;
    std::string severity;  // "error" or "warning"
    std::string evidence;  // the matched passage, or a short text naming the figures
};

struct NumericReport {
    std::vector<NumericIssue> issues;  // in the order of the checks, and by position within a check
    std::uint64_t claim_count = 0;     // percentage changes, years, probabilities and numbers examined
    bool passed = true;                // no issue of severity "error"
};

// Checks stated percentage changes against their own figures, years against `current_year`, deaths against
// births, foundings, probabilities, the world population, the speed of light and repeated totals. A figure
// written with digits other than ASCII ones still counts as a claim but is never checked.
NumericReport verify_numeric(text::Utf8Text text, std::int32_t current_year);

}  // namespace vexhold::heuristics
