#include "scoring_records.hpp"

#include <algorithm>

#include "numeric/format.hpp"
#include "numeric/rules.hpp"

namespace vexhold {

using numeric::format_bool;
using numeric::format_fixed;

std::string CoherenceScore::repr() const {
    return "CoherenceScore(score=" + format_fixed(score, 4) + ", approved=" + format_bool(approved) +
           ", h_logical=" + format_fixed(h_logical, 4) + ", h_factual=" + format_fixed(h_factual, 4) +
           ", warning=" + format_bool(warning) + ")";
}

std::string StreamSession::output() const {
    std::size_t count = tokens.size();
    // A halt index never exceeds the recorded tokens; the bound keeps that true for any record.
    if (halted && halt_index >= 0) count = std::min(count, static_cast<std::size_t>(halt_index));
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += tokens[i];
    return text;
}

double StreamSession::avg_coherence() const noexcept {
    if (coherence_history.empty()) return 0.0;
    double mean = numeric::sum(coherence_history) / static_cast<double>(coherence_history.size());
    return numeric::clamp(mean, 0.0, 1.0);
}

double StreamSession::min_coherence() const noexcept {
    if (coherence_history.empty()) return 0.0;
    double smallest = coherence_history.front();
    for (double score : coherence_history) smallest = numeric::min(smallest, score);
    // Raised to 0 but deliberately not capped at 1: a callback may report scores above 1.
    return numeric::max(smallest, 0.0);
}

std::string StreamSession::repr() const {
    return "StreamSession(tokens=" + std::to_string(tokens.size()) + ", halted=" + format_bool(halted) +
           ", avg_coh=" + format_fixed(avg_coherence(), 4) + ")";
}

}  // namespace vexhold
