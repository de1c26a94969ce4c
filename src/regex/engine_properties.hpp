#pragma once
// PCRE2's property tables follow an older Unicode version than ICU's (the dialect's) and get a few properties wrong;
// the classes built here name a PCRE2 property yet match exactly ICU's members.
#include <string>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

// The class of the PCRE2 property `name` (as written inside \p{...}) whose exact members are `members`: the
// property, with the characters PCRE2 classes differently listed beside it (added, or taken out through the
// complement of \P{name}), or the members listed outright where PCRE2's property is wrong on characters both
// versions know.
ClassExpr engine_property(const std::string& name, CodePointSet members);

}  // namespace vexhold::regex::detail
