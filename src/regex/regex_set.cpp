#include <stdexcept>
#include <string>

#include "dialect_parser.hpp"
#include "pcre2_writer.hpp"
#include "program.hpp"
#include "regex.hpp"
#include "types/error.hpp"

namespace vexhold::regex {

RegexSet::RegexSet(std::span<const std::string_view> patterns) {
    // Every member is parsed first, so that the first bad pattern in order is the one reported.
    std::vector<detail::ParsedPattern> parsed;
    std::size_t total = 0;
    for (std::string_view pattern : patterns) {
        parsed.push_back(detail::parse_dialect(pattern));
        total += parsed.back().compiled_size;
    }
    if (total > detail::size_limit) detail::refuse_size();
    detail::Pcre2Pattern alternation;
    std::uint32_t groups = 0;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        members_.push_back(Regex(std::make_shared<detail::Program>(detail::write_pcre2(parsed[i]), Syntax::dialect)));
        // In the alternation each branch numbers its groups after those of the branches before it, and names its
        // member, so that a match tells which member found it.
        detail::Pcre2Pattern branch = detail::write_pcre2(parsed[i], groups + 1);
        groups = branch.last_group;
        if (i > 0) alternation.text += "|";
        alternation.text += "(?:" + branch.text + ")(*MARK:" + std::to_string(i) + ")";
        alternation.checks_progress = alternation.checks_progress || branch.checks_progress;
    }
    if (parsed.empty()) return;
    try {
        combined_ = std::make_shared<detail::Program>(alternation, Syntax::dialect);
    } catch (const InvalidArgument&) {
        // Too large as one pattern for the engine: each member is asked in turn instead.
    }
}

std::vector<std::size_t> RegexSet::matching(std::string_view text) const {
    std::vector<std::size_t> found;
    if (members_.empty()) return found;
    if (!detail::is_valid_utf8(text)) throw std::invalid_argument("regex search over text that is not valid UTF-8");
    detail::MatchData data = detail::whole_match_data();
    if (!combined_) {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].program_->search(text, 0, data.get())) found.push_back(i);
        }
        return found;
    }
    if (!combined_->search(text, 0, data.get())) return found;
    // No member matches before the leftmost match of the alternation, so the others need only be asked from there.
    std::size_t first = std::stoul(reinterpret_cast<const char*>(pcre2_get_mark(data.get())));
    std::size_t from = pcre2_get_ovector_pointer(data.get())[0];
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (i == first || members_[i].program_->search(text, from, data.get())) found.push_back(i);
    }
    return found;
}

}  // namespace vexhold::regex
