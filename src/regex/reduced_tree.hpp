#pragma once
// A parsed pattern reduced the way the dialect's engine reduces it before building its automata, since the size it
// limits is the size of what it builds from the reduced form: groups that do not capture vanish, adjacent literals
// merge, an alternation of single characters or classes becomes one class, a prefix common to every branch of an
// alternation is taken out, and a class of one character is a literal. (A repetition of something that only ever
// matches the empty string is already done at most once in the parsed pattern.)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

struct ReducedNode {
    enum class Kind { empty, literal, char_class, look, repetition, capture, concat, alternation };
    Kind kind = Kind::empty;
    std::string bytes;      // literal: UTF-8, never empty
    CodePointSet members;   // char_class: two or more code points, or none at all (a class that never matches)
    Assertion look = Assertion::start_text;
    bool ascii_word = false;  // a word look over ASCII word characters
    std::uint32_t min = 0;    // repetition
    std::optional<std::uint32_t> max;
    bool greedy = true;
    std::uint32_t capture_index = 0;
    std::vector<ReducedNode> children;  // repetition, capture: one; concat, alternation: two or more

    // What the engine derives from the tree; lengths in bytes, none when unbounded or when nothing can match.
    std::optional<std::size_t> min_len, max_len;
    bool anchored_start = false;  // every match begins with \A (or ^ outside multi-line mode)
    bool anchored_end = false;    // every match ends with \z (or $ outside multi-line mode)
    bool has_look = false;
    bool has_capture = false;
    bool has_wide_class = false;  // holds a class with a character beyond ASCII

    bool is_ascii_class() const { return members->empty() || members->back().second < 0x80; }
};

ReducedNode reduce(const Node& node);

}  // namespace vexhold::regex::detail
