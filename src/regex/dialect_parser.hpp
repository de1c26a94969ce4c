#pragma once
// Reads a pattern in the module's dialect into a syntax tree with every flag applied, refusing (InvalidArgument,
// with the reason and the byte offset in the pattern) every pattern the dialect refuses: syntax errors, unknown
// properties, classes that could match inside a UTF-8 sequence, nesting deeper than 250 and patterns whose compiled
// form would exceed the size limit.
#include <cstddef>
#include <string_view>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

inline constexpr std::size_t NEST_LIMIT = 250;
inline constexpr std::size_t SIZE_LIMIT = 10 * 1024 * 1024;

ParsedPattern parse_dialect(std::string_view pattern);

// The refusal of a pattern (or of a set of patterns) whose compiled form is too large.
[[noreturn]] void refuse_size();

}  // namespace vexhold::regex::detail
