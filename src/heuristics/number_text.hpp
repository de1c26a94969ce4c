#pragma once
// How the text checks read a number written in prose.
#include <optional>
#include <string_view>

namespace vexhold::heuristics {

// Reads `text` with every "," removed as an optional "-", then ASCII digits with at most one "." and at least
// one digit ("5." and ".5" read). Anything else, digits of other scripts included, is not a number. A value
// beyond the range of a double reads as an infinity, one below it as zero, both keeping the sign.
std::optional<double> parse_number_text(std::string_view text);

}  // namespace vexhold::heuristics
