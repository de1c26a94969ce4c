#pragma once
// Writes patterns for PCRE2 (compiled with UTF, UCP, DOLLAR_ENDONLY and ALT_CIRCUMFLEX, newline LF): a parsed
// dialect pattern, and the module's own fixed patterns, whose \w \W \b \B \s \S \d \D are given the dialect's
// meanings.
#include <cstdint>
#include <string>
#include <string_view>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

// `first_group` is the PCRE2 number of the pattern's first group: 1, or more when the pattern is one branch of a
// larger alternation.
Pcre2Pattern write_pcre2(const ParsedPattern& parsed, std::uint32_t first_group = 1);

std::string translate_internal(std::string_view pattern);

}  // namespace vexhold::regex::detail
