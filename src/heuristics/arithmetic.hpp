#pragma once
// Evaluation of the plain arithmetic a model writes in its working ("12 × 3 + 4", "(7 - 2) / 5").
#include <cstddef>
#include <string_view>

namespace vexhold::heuristics {

// The value of `expr`: numbers (ASCII digits, "." and thousands ","), + - * / with "×", "·" and "÷" as their
// written forms, unary minus and parentheses, separated by any Unicode whitespace. Anything that is not a
// complete expression with a finite value gives NaN, and so does nesting deeper than
// `MAX_ARITHMETIC_NESTING` parentheses and unary minuses.
double eval_arithmetic(std::string_view expr);

// Deep enough for any expression a person writes; deeper text is treated as malformed rather than evaluated.
inline constexpr std::size_t MAX_ARITHMETIC_NESTING = 1000;

}  // namespace vexhold::heuristics
