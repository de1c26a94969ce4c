#include "dialect_parser.hpp"
#include "pcre2_writer.hpp"
#include "program.hpp"
#include "regex.hpp"

namespace vexhold::regex {

RegexSet::RegexSet(std::span<const std::string_view> patterns) {
    // Every member is parsed first, so that the first bad pattern in order is the one reported.
    std::vector<detail::ParsedPattern> parsed;
    std::size_t total = 0;
    for (std::string_view pattern : patterns) {
        parsed.push_back(detail::parse_dialect(pattern));
        total += parsed.back().compiled_size;
    }
    if (total > detail::SIZE_LIMIT) detail::refuse_size();
    for (const auto& member : parsed) {
        members_.push_back(Regex(std::make_shared<detail::Program>(detail::write_pcre2(member), Syntax::dialect)));
    }
}

// Each member's search stops at its first match and skips ahead with the engine's start-of-match optimisations, which
// one alternation of all members would lose; so members are asked in turn, each at most one pass over the text.
std::vector<std::size_t> RegexSet::matching(std::string_view text) const {
    if (members_.empty()) return {};
    return matching(Utf8Text(text));
}

std::vector<std::size_t> RegexSet::matching(const Utf8Text& text) const {
    std::vector<std::size_t> found;
    if (members_.empty()) return found;
    detail::MatchData data = detail::whole_match_data();
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (members_[i].program_->search(text.view(), 0, data.get())) found.push_back(i);
    }
    return found;
}

}  // namespace vexhold::regex
