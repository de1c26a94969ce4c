#include "regex.hpp"

#include <string>

#include "dialect_parser.hpp"
#include "pcre2_writer.hpp"
#include "program.hpp"
#include "utf8.hpp"

namespace vexhold::regex {
namespace {

std::shared_ptr<const detail::Program> compile(std::string_view pattern, Syntax syntax) {
    if (syntax == Syntax::internal) {
        detail::Pcre2Pattern translated;
        translated.text = detail::translate_internal(pattern);
        return std::make_shared<detail::Program>(translated, syntax);
    }
    return std::make_shared<detail::Program>(detail::write_pcre2(detail::parse_dialect(pattern)), syntax);
}

}  // namespace

Utf8Text::Utf8Text(std::string_view text) : text_(text) {
    if (!detail::is_valid_utf8(text)) throw InternalFault("regex search over text that is not valid UTF-8");
}

std::optional<Match> Captures::get(std::size_t group) const {
    if (group >= size() || offsets_[2 * group] == std::string_view::npos) return std::nullopt;
    return Match{offsets_[2 * group], offsets_[2 * group + 1]};
}

std::string_view Captures::str(std::size_t group) const {
    std::optional<Match> m = get(group);
    return m ? text_.substr(m->start, m->end - m->start) : std::string_view();
}

namespace detail {

MatchCursor::MatchCursor(const Program& program, const Utf8Text& text)
    : program_(program), text_(text.view()), match_data_(program.new_match_data()) {}

MatchCursor::~MatchCursor() { pcre2_match_data_free(static_cast<pcre2_match_data*>(match_data_)); }

bool MatchCursor::search_from(std::size_t start) {
    auto* data = static_cast<pcre2_match_data*>(match_data_);
    if (start > text_.size() || !program_.search(text_, start, data)) {
        done_ = true;
        return false;
    }
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    current_ = Match{ovector[0], ovector[1]};
    return true;
}

bool MatchCursor::next() {
    if (done_ || !search_from(cursor_)) return false;
    // An empty match where the previous match ended is not reported: the search moves on by one character.
    if (current_.start == current_.end && last_end_ == current_.end) {
        if (current_.end >= text_.size() || !search_from(current_.end + utf8_length(static_cast<unsigned char>(text_[current_.end])))) {
            done_ = true;
            return false;
        }
    }
    cursor_ = current_.end;
    last_end_ = current_.end;
    return true;
}

Captures MatchCursor::captures() const {
    return Captures(text_, program_.group_offsets(static_cast<pcre2_match_data*>(match_data_)));
}

}  // namespace detail

Regex::Regex(std::string_view pattern, Syntax syntax) : program_(compile(pattern, syntax)) {}

bool Regex::is_match(std::string_view text) const { return is_match(Utf8Text(text)); }

bool Regex::is_match(const Utf8Text& text) const {
    detail::MatchCursor cursor(*program_, text);
    return cursor.next();
}

std::optional<Match> Regex::find(std::string_view text) const {
    detail::MatchCursor cursor(*program_, Utf8Text(text));
    if (!cursor.next()) return std::nullopt;
    return cursor.match();
}

std::size_t Regex::count(std::string_view text) const { return count(Utf8Text(text)); }

std::size_t Regex::count(const Utf8Text& text) const {
    std::size_t n = 0;
    for_each_match(text, [&](Match) { ++n; });
    return n;
}

std::optional<Captures> Regex::captures(std::string_view text) const { return captures(Utf8Text(text)); }

std::optional<Captures> Regex::captures(const Utf8Text& text) const {
    detail::MatchCursor cursor(*program_, text);
    if (!cursor.next()) return std::nullopt;
    return cursor.captures();
}

std::vector<std::string_view> Regex::split(std::string_view text) const {
    std::vector<std::string_view> pieces;
    std::size_t last = 0;
    for_each_match(text, [&](Match m) {
        pieces.push_back(text.substr(last, m.start - last));
        last = m.end;
    });
    pieces.push_back(text.substr(last));
    return pieces;
}

std::size_t Regex::group_count() const noexcept { return program_->group_count(); }

}  // namespace vexhold::regex
