#pragma once
// The module's own fixed patterns run on PCRE2 as rewrites in its own syntax (regex::Regex(pattern,
// pcre2_rewrite)), in which \w \W \b \B \s \S \d \D, also inside classes, keep the dialect's meanings.
#include <string>
#include <string_view>

namespace vexhold::regex::detail {

// The rewrite as PCRE2 compiles it: those escapes written out over the dialect's classes, all else as it stands.
std::string translate_rewrite(std::string_view rewrite);

}  // namespace vexhold::regex::detail
