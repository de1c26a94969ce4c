#pragma once
// Statements whose truth decays with time: who holds an office, current figures, "now", records.
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8_text.hpp"

namespace vexhold::heuristics {

struct TemporalClaim {
    std::string text;             // the trimmed passage
    std::string_view claim_type;  // "position", "statistic", "current_reference" or "record"
    double volatility = 0.0;
};

struct Freshness {
    std::vector<TemporalClaim> claims;  // by claim type in the order above, then by position
    double highest = 0.0;               // the largest volatility, 0.0 without claims
    bool needs_fresh_sources = false;   // whether there is any claim
};

Freshness score_temporal_freshness(text::Utf8Text text);

}  // namespace vexhold::heuristics
