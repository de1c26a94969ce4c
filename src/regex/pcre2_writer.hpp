#pragma once
// Writes patterns for PCRE2 (compiled with UTF, UCP, DOLLAR_ENDONLY and ALT_CIRCUMFLEX, newline LF): a parsed
// dialect pattern, and the module's own fixed patterns, whose \w \W \b \B \s \S \d \D are given the dialect's
// meanings.
#include <optional>
#include <string>
#include <string_view>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

// Nullopt when PCRE2 would read the pattern differently from the dialect (a loop whose operand can match the empty
// string) or cannot hold it (a count above its largest): such a pattern runs on the linear matcher only.
std::optional<Pcre2Pattern> write_pcre2(const ParsedPattern& parsed);

std::string translate_internal(std::string_view pattern);

}  // namespace vexhold::regex::detail
