#pragma once
// Regular expressions in the module's dialect: Unicode-aware \w \b \d \s, classes and (?i); leftmost-first,
// non-overlapping matches; no look-around and no back-references. Patterns are translated into PCRE2 (UTF, UCP,
// JIT) by one parser, so every construct either means what the dialect means or is refused at construction.
//
// Offsets are bytes into the searched UTF-8 text, always on character boundaries. Texts must be valid UTF-8 (the
// host hands over str contents, which always are).
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "types/error.hpp"

namespace vexhold::regex {

struct Match {
    std::size_t start = 0, end = 0;
    friend bool operator==(const Match&, const Match&) = default;
};

// Which syntax a pattern is written in.
//  dialect: the module's dialect; a construct it does not have is refused with InvalidArgument, whose text says
//           what is wrong and at which byte offset of the pattern.
//  internal: a fixed pattern of the module in PCRE2 syntax (so that linear-time rewrites may use atomic groups,
//           possessive quantifiers, look-around and (*SKIP)); \w \W \b \B \s \S \d \D, also inside classes, keep
//           the dialect's meanings, and the dialect's compile options apply ($ only at the end unless (?m), . excludes
//           only LF, (?m)^ matches after a final LF). A pattern that does not compile is a fault of the module.
enum class Syntax { dialect, internal };

// One search exhausted its match budget. Never to be read as "no match": the pattern is too costly for the text.
// The module's own patterns are written to run in linear time, so for them it is a fault; PiiScanner, whose
// patterns come from the host, catches it and refuses the scan instead.
struct BudgetExceeded : InternalFault {
    using InternalFault::InternalFault;
};

namespace detail {
class Program;
class MatchCursor;
}  // namespace detail

// A text checked once to be valid UTF-8, so that several searches over it need not each check it again. Every
// search taking a plain string_view checks it first (InternalFault when it is not valid UTF-8).
class Utf8Text {
public:
    explicit Utf8Text(std::string_view text);
    std::string_view view() const noexcept { return text_; }

private:
    std::string_view text_;
};

// The groups of one match; group 0 is the whole match.
class Captures {
public:
    std::size_t size() const noexcept { return offsets_.size() / 2; }
    std::optional<Match> get(std::size_t group) const;  // nullopt when the group did not take part
    std::string_view str(std::size_t group) const;      // "" when the group did not take part

private:
    friend class detail::MatchCursor;
    Captures(std::string_view text, std::vector<std::size_t> offsets) : text_(text), offsets_(std::move(offsets)) {}
    std::string_view text_;
    std::vector<std::size_t> offsets_;  // start, end per group; an unset group holds npos twice
};

namespace detail {

// Walks the successive matches of one search: non-overlapping, left to right, and an empty match that starts
// where the previous match ended is skipped (the search then resumes one character later).
class MatchCursor {
public:
    MatchCursor(const Program& program, const Utf8Text& text);
    ~MatchCursor();
    MatchCursor(const MatchCursor&) = delete;
    MatchCursor& operator=(const MatchCursor&) = delete;

    bool next();  // moves to the next match; false when there is none
    Match match() const noexcept { return current_; }
    Captures captures() const;

private:
    bool search_from(std::size_t start);

    const Program& program_;
    std::string_view text_;
    void* match_data_;  // pcre2_match_data_8, sized for the pattern's groups
    std::size_t cursor_ = 0;
    std::optional<std::size_t> last_end_;
    bool done_ = false;
    Match current_;
};

}  // namespace detail

// Immutable after construction; any number of threads may search with one Regex at once.
class Regex {
public:
    explicit Regex(std::string_view pattern, Syntax syntax = Syntax::dialect);

    bool is_match(std::string_view text) const;
    bool is_match(const Utf8Text& text) const;
    std::optional<Match> find(std::string_view text) const;  // leftmost-first
    template <class Visit>
    void for_each_match(std::string_view text, Visit&& visit) const;  // visit(Match)
    template <class Visit>
    void for_each_match(const Utf8Text& text, Visit&& visit) const;
    std::size_t count(std::string_view text) const;
    std::size_t count(const Utf8Text& text) const;
    std::optional<Captures> captures(std::string_view text) const;  // the first match, with its groups
    std::optional<Captures> captures(const Utf8Text& text) const;
    template <class Visit>
    void for_each_captures(std::string_view text, Visit&& visit) const;  // visit(const Captures&)
    template <class Visit>
    void for_each_captures(const Utf8Text& text, Visit&& visit) const;
    std::vector<std::string_view> split(std::string_view text) const;  // the pieces between matches

    std::size_t group_count() const noexcept;  // capture groups, group 0 included

private:
    friend class RegexSet;
    explicit Regex(std::shared_ptr<const detail::Program> program) : program_(std::move(program)) {}
    std::shared_ptr<const detail::Program> program_;
};

// Tells which of several dialect patterns match anywhere in a text, at most one pass over the text per pattern.
class RegexSet {
public:
    // Each pattern is checked in order; the first that fails is the one reported.
    explicit RegexSet(std::span<const std::string_view> patterns);
    std::vector<std::size_t> matching(std::string_view text) const;  // ascending member indices
    std::vector<std::size_t> matching(const Utf8Text& text) const;
    std::size_t size() const noexcept { return members_.size(); }
    const Regex& member(std::size_t i) const { return members_.at(i); }

private:
    std::vector<Regex> members_;
};

template <class Visit>
void Regex::for_each_match(const Utf8Text& text, Visit&& visit) const {
    detail::MatchCursor cursor(*program_, text);
    while (cursor.next()) visit(cursor.match());
}

template <class Visit>
void Regex::for_each_match(std::string_view text, Visit&& visit) const {
    for_each_match(Utf8Text(text), std::forward<Visit>(visit));
}

template <class Visit>
void Regex::for_each_captures(const Utf8Text& text, Visit&& visit) const {
    detail::MatchCursor cursor(*program_, text);
    while (cursor.next()) {
        const Captures groups = cursor.captures();
        visit(groups);
    }
}

template <class Visit>
void Regex::for_each_captures(std::string_view text, Visit&& visit) const {
    for_each_captures(Utf8Text(text), std::forward<Visit>(visit));
}

}  // namespace vexhold::regex
