#pragma once
// Whether a text is dominated by characters a reader cannot see: a sign of smuggled instructions.
#include <string_view>

namespace vexhold::heuristics {

// True when more than 15% of the code points are controls (other than tab, line feed and carriage return),
// zero-width or bidirectional formatting characters, tag characters, specials or supplementary private use.
// The empty text gives false.
bool has_suspicious_unicode(std::string_view text);

}  // namespace vexhold::heuristics
