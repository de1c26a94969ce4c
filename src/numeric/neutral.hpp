#pragma once

namespace vexhold::numeric {

// What a divergence-like score gives when it cannot decide: no context, an empty text, no words, no scores, or
// a value from a host backend that says nothing.
inline constexpr double NEUTRAL_SCORE = 0.5;

}  // namespace vexhold::numeric
