#pragma once
// The size of the automaton the dialect's engine builds from reduced patterns, following its construction node by
// node. The engine builds two: a forward one, with states that record where groups begin and end, and a reverse one
// without them, used to find where a match starts; each must stay within the limit.
#include <cstddef>
#include <optional>
#include <span>

#include "reduced_tree.hpp"

namespace vexhold::regex::detail {

enum class Direction { forward, reverse };

struct AutomatonPlan {
    Direction direction = Direction::forward;
    bool captures = true;  // states for every group, the whole match included
};

// The bytes of one automaton over all `patterns` (a set's members are alternatives of one automaton), or nullopt
// as soon as the construction passes `limit`. Time and memory stay bounded by the patterns' size and the limit:
// counted repetitions are multiplied out unless state numbers matter inside them, and then every copy is a step
// toward the limit.
std::optional<std::size_t> automaton_size(std::span<const ReducedNode* const> patterns, AutomatonPlan plan,
                                          std::size_t limit);

}  // namespace vexhold::regex::detail
