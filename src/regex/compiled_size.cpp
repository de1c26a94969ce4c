#include "compiled_size.hpp"

#include <vector>

#include "automaton_size.hpp"
#include "dialect_parser.hpp"
#include "literal_search.hpp"
#include "reduced_tree.hpp"

namespace vexhold::regex::detail::compiled_size {
namespace {

// The reverse automaton is tried first: for a class beyond ASCII it is the larger one (its chains share only
// suffixes of one sequence), so a pattern over the limit stops there, and one under it bounds the work of both.
bool over_limit(std::span<const ReducedNode* const> patterns, bool captures) {
    return !automaton_size(patterns, {Direction::reverse, false}, SIZE_LIMIT) ||
           !automaton_size(patterns, {Direction::forward, captures}, SIZE_LIMIT);
}

}  // namespace

bool exceeds_limit(const Node& pattern) {
    ReducedNode reduced = reduce(pattern);
    const ReducedNode* one[] = {&reduced};
    return over_limit(one, true) && !searched_by_literals(reduced);
}

// A set records no groups: it only reports which members match.
bool set_exceeds_limit(std::span<const Node* const> patterns) {
    std::vector<ReducedNode> reduced;
    reduced.reserve(patterns.size());
    for (const Node* pattern : patterns) reduced.push_back(reduce(*pattern));
    std::vector<const ReducedNode*> members;
    for (const ReducedNode& r : reduced) members.push_back(&r);
    return over_limit(members, false);
}

}  // namespace vexhold::regex::detail::compiled_size
