#pragma once
// A byte that every match of a pattern holds. A search looks for it first: where it does not occur in the rest of
// the text, no match can start there, whatever either engine would otherwise spend trying every start.
#include <optional>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

// The rarest in ordinary text of the bytes every match of `root` holds; nullopt when no byte is certain.
std::optional<unsigned char> required_byte(const Node& root);

}  // namespace vexhold::regex::detail
