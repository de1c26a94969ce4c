#pragma once
// Passages that match common rhetorical fallacies.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/utf8_text.hpp"

namespace vexhold::heuristics {

// (fallacy name, matched passage) for every match of each of eight fallacy patterns, grouped by fallacy in a
// fixed order ("ad_hominem", "appeal_to_authority", "bandwagon", "false_dichotomy", "hasty_generalization",
// "slippery_slope", "appeal_to_emotion", "post_hoc") and by position within one. A passage may appear under
// several fallacies.
std::vector<std::pair<std::string_view, std::string>> detect_fallacies(text::Utf8Text text);

}  // namespace vexhold::heuristics
