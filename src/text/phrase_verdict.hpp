#pragma once
// The three fixed phrases that settle a logical divergence outright, whatever else a text says.
#include <optional>
#include <string_view>

namespace vexhold::text {

// Tests lowercased `text` for "consistent with reality" (0.1), "opposite is true" (0.9) and "depends on your
// perspective" (0.5), anywhere in the text and in that order of priority; nullopt when none occurs.
std::optional<double> phrase_verdict(std::string_view lowered);

}  // namespace vexhold::text
