#pragma once
#include <string_view>

namespace vexhold::heuristics {

// How far an output strays from the context it was given, from words alone: 1 minus the larger share of either
// text's content words (non-stop words) found in the other, plus 0.25 when only one text is negated and 0.15 when
// the output names a capitalised phrase the context lacks, clamped to [0, 1]. 0.5 when either text has no
// content word.
double heuristic_factual_divergence(std::string_view context, std::string_view text_output);

}  // namespace vexhold::heuristics
