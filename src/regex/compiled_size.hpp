#pragma once
// The dialect refuses a pattern whose compiled automata would exceed its size limit (10 MiB) rather than one that is
// merely long. Whether a pattern passes is decided here by building, as a count of states and bytes only, the
// automata the dialect's engine would build for it (automaton_size.hpp), unless the engine would search it with
// literal searchers alone and build none (literal_search.hpp).
#include <span>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail::compiled_size {

// A pattern compiled on its own.
bool exceeds_limit(const Node& pattern);

// Patterns compiled as one set: a single automaton over all of them, which must fit the limit as a whole.
bool set_exceeds_limit(std::span<const Node* const> patterns);

}  // namespace vexhold::regex::detail::compiled_size
