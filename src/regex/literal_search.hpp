#pragma once
// Patterns the dialect's engine searches with literal searchers alone, building no automaton, so that its size limit
// never applies to them. A pattern compiled on its own (a set always builds its automaton) qualifies when it has no
// groups and no looks, and either
// - the literals that begin its matches, read in the order of preference, are exactly its matches: extraction gives
//   up on classes of more than 10 characters, more than 10 repetitions, literals longer than 100 bytes and more
//   than 250 literals; a literal that a preferred literal begins can never match first and is dropped (so `foo|bar|
//   foo\w+` is exactly foo and bar); or
// - it is an alternation of 3000 or more literals.
#include "reduced_tree.hpp"

namespace vexhold::regex::detail {

bool searched_by_literals(const ReducedNode& pattern);

}  // namespace vexhold::regex::detail
