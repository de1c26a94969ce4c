#pragma once
// The first stage of the prompt-injection checks: a scan of one text for the fingerprints of injection attempts.
#include <string_view>
#include <tuple>
#include <vector>

#include "text/utf8_text.hpp"

namespace vexhold::heuristics {

// The summed weights of the injection categories seen in `text`, capped at 1, and their names in table order.
std::tuple<double, std::vector<std::string_view>> sanitizer_score(text::Utf8Text text);

}  // namespace vexhold::heuristics
