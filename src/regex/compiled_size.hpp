#pragma once
// The dialect limits the size of a compiled pattern (10 MiB) rather than its length. These estimates follow how the
// dialect's engine builds its automaton, measured construct by construct: a byte of a literal costs a state, a class
// costs a state per byte range of its UTF-8 form, a bounded repetition copies its operand, and so on. They decide
// only whether a pattern far beyond any practical size is refused.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail::compiled_size {

// The unanchored search loop and the match state every pattern has.
inline constexpr std::size_t SEARCH_OVERHEAD = 200;
inline constexpr std::size_t CAPTURE = 64;

std::size_t literal(char32_t c, bool caseless);
std::size_t ranges(const std::vector<CodePointRange>& ranges);
std::size_t char_class(const ClassExpr& e);
std::size_t alternation(std::size_t branches);
std::size_t repetition(std::size_t operand, std::uint32_t min, std::optional<std::uint32_t> max);

}  // namespace vexhold::regex::detail::compiled_size
