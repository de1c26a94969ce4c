#pragma once
// Cutting a chain of reasoning into its steps.
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex.hpp"
#include "text/utf8_text.hpp"

namespace vexhold::heuristics {

// The steps of `text` by the first of four segmentations that yields at least two: numbered markers at the
// start of a line ("1.", "2)", "Step 3:"), bullet lines ("-", "*", "•"), transition words at the start of a line
// ("First", "Then", "Finally", ...) and sentences longer than 10 bytes. No steps when none yields two.
std::vector<std::string> extract_reasoning_steps(text::Utf8Text text);

namespace step_patterns {

// A numbered marker at the start of the text or of a line.
const regex::Regex& step_number();
inline constexpr std::string_view STEP_NUMBER_AS_WRITTEN = R"((?:^|\n)\s*(?:Step\s+)?\d+[.):])";

// A bullet line; group 1 is the item.
const regex::Regex& step_bullet();
inline constexpr std::string_view STEP_BULLET_AS_WRITTEN = R"((?m)^\s*[-*•]\s+(.+)$)";

const regex::Regex& step_transition();

}  // namespace step_patterns
}  // namespace vexhold::heuristics
