#pragma once
// Writes a parsed dialect pattern for PCRE2 (compiled with UTF, UCP, DOLLAR_ENDONLY and ALT_CIRCUMFLEX, newline LF),
// with the anchor character a search can jump between when the pattern has one.
#include <optional>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

// Nullopt when PCRE2 would read the pattern differently from the dialect (a loop whose operand can match the empty
// string) or cannot hold it (a count above its largest): such a pattern runs on the linear matcher only.
std::optional<Pcre2Pattern> write_pcre2(const ParsedPattern& parsed);

}  // namespace vexhold::regex::detail
