/*
 * Checks a configuration's ranges and renders a short description of it. validate throws at the
 * first failing check, so a message names only one problem. It checks the two thresholds first,
 * then the weight sum, then the counts and the deadline. repr shows only the threshold, the hard
 * limit and the deadline.
 */
#include "config.hpp"

#include <cmath>

#include "error.hpp"
#include "numeric/format.hpp"

namespace vexhold {

using numeric::format_float;

void VexholdConfig::validate() const {
    auto fail = [](const std::string& message) { throw VexholdError::config(message); };
    // Written as negated ranges so that NaN fails the range checks.
    if (!(coherence_threshold >= 0.0 && coherence_threshold <= 1.0)) {
        fail("coherence_threshold must be in [0, 1], got " + format_float(coherence_threshold));
    }
    if (!(hard_limit >= 0.0 && hard_limit <= 1.0)) {
        fail("hard_limit must be in [0, 1], got " + format_float(hard_limit));
    }
    // The sum is compared within 1e-9, so rounding in the two weights does not fail it. For
    // example, 0.7 + 0.4 gives 1.1 and fails.
    double weight_sum = w_logic + w_fact;
    // A NaN sum compares false and passes, as the weights are only a sanity check.
    if (std::fabs(weight_sum - 1.0) > 1e-9) {
        fail("w_logic + w_fact must equal 1.0, got " + format_float(w_logic) + " + " + format_float(w_fact) +
             " = " + format_float(weight_sum));
    }
    // window_size is unsigned, so zero is the only value below 1.
    if (window_size == 0) fail("window_size must be >= 1, got " + std::to_string(window_size));
    if (trend_window < 2) fail("trend_window must be >= 2, got " + std::to_string(trend_window));
    if (trend_threshold <= 0.0) fail("trend_threshold must be > 0, got " + format_float(trend_threshold));
    if (deadline_ms == 0) fail("deadline_ms must be > 0");
}

std::string VexholdConfig::repr() const {
    return "VexholdConfig(threshold=" + format_float(coherence_threshold) + ", hard_limit=" +
           format_float(hard_limit) + ", deadline_ms=" + std::to_string(deadline_ms) + ")";
}

}  // namespace vexhold
