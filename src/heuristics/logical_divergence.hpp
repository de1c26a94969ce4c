#pragma once
#include <string_view>

namespace vexhold::heuristics {

// How far an output departs logically from its prompt, from 0 (consistent) to 1 (contradicting or unrelated):
// a fixed phrase in the output settles it, otherwise 1 minus the Jaccard index of the two texts' word runs.
// 0.5 when the prompt is empty or either text has no word.
double heuristic_logical_divergence(std::string_view text_output, std::string_view prompt);

}  // namespace vexhold::heuristics
