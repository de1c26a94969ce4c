#include "compiled_pattern.hpp"
#include "compiled_size.hpp"
#include "dialect_parser.hpp"
#include "regex.hpp"

namespace vexhold::regex {

RegexSet::RegexSet(std::span<const std::string_view> patterns) {
    // Every member is parsed first, so that the first bad pattern in order is the one reported.
    std::vector<detail::ParsedPattern> parsed;
    std::vector<const detail::Node*> roots;
    for (std::string_view pattern : patterns) parsed.push_back(detail::parse_dialect(pattern));
    for (const auto& member : parsed) roots.push_back(&member.root);
    // The dialect also compiles the members together, into one automaton that must fit the limit as a whole.
    if (detail::compiled_size::set_exceeds_limit(roots)) detail::refuse_size();
    for (const auto& member : parsed) members_.push_back(Regex(detail::compile(member)));
}

// Each member's search stops at its first match and skips ahead with its engine's start-of-match optimisations,
// which one alternation of all members would lose; so members are asked in turn, each at most one pass over the text.
std::vector<std::size_t> RegexSet::matching(std::string_view text) const {
    if (members_.empty()) return {};
    return matching(Utf8Text(text));
}

std::vector<std::size_t> RegexSet::matching(const Utf8Text& text) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (members_[i].is_match(text)) found.push_back(i);
    }
    return found;
}

}  // namespace vexhold::regex
