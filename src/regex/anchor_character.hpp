#pragma once
// The anchor character of a dialect pattern (see Pcre2Pattern): a literal ASCII character that every match holds,
// preceded only by characters it is not, so that a search can jump from one occurrence of it to the next.
#include <cstddef>
#include <optional>
#include <vector>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

struct AnchorCharacter {
    char character;
    std::vector<CodePointRange> before;  // every character a match can hold before it
    std::size_t from_child;              // the child of the top concatenation that holds the character
    std::size_t from_byte;               // where the character is in that child, a literal
};

// Found among the literals at the top of the pattern, when it is a concatenation; nullopt when there is none.
std::optional<AnchorCharacter> find_anchor(const Node& root);

}  // namespace vexhold::regex::detail
