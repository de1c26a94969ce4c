#pragma once
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vexhold::heuristics {

// A cheap lexical divergence of two texts, symmetric in its arguments: 0 when they have the same words, the same
// length, the same non-empty capitalised phrases and agree in negation; at most 0.86 otherwise; 0.5 when either
// text is empty or has no word.
double lite_score(std::string_view premise, std::string_view hypothesis);

// lite_score of each (premise, hypothesis) pair, in order.
std::vector<double> lite_score_batch(std::span<const std::pair<std::string_view, std::string_view>> pairs);

}  // namespace vexhold::heuristics
