#pragma once
// Regular expressions in the module's dialect: Unicode-aware \w \b \d \s, classes and (?i); leftmost-first,
// non-overlapping matches; no look-around and no back-references. One parser reads every pattern; each construct
// either means what the dialect means or is refused at construction.
//
// Two engines search: PCRE2 (JIT) as the fast path, fed a translation of the pattern, and a linear-time matcher
// that simulates the pattern's automaton the way the dialect's own engine does. The linear matcher decides what a
// pattern matches: a pattern PCRE2 would read differently runs on it alone, and a search that PCRE2 cannot finish
// within a budget proportional to the text it has passed is finished by it. So every search runs in time linear
// in the text, and which engine ran never changes a result.
//
// Offsets are bytes into the searched UTF-8 text, always on character boundaries. Texts must be valid UTF-8: a
// search taking a plain string_view checks it first (InternalFault when it is not), one taking a Utf8Text does not.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "governor.hpp"
#include "required_byte.hpp"
#include "text/utf8_text.hpp"

namespace vexhold::regex {

struct Match {
    std::size_t start = 0, end = 0;
    friend bool operator==(const Match&, const Match&) = default;
};

namespace detail {
struct CompiledPattern;
struct PikeScratch;
class MatchCursor;
}  // namespace detail

// A text checked once, or vouched for by its source, so that several searches over it need not each check it again.
using text::Utf8Text;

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
    // With `groups`, the matches carry every capture group; otherwise only their spans.
    MatchCursor(const CompiledPattern& pattern, const Utf8Text& text, bool groups);
    ~MatchCursor();
    MatchCursor(const MatchCursor&) = delete;
    MatchCursor& operator=(const MatchCursor&) = delete;

    bool next();  // moves to the next match; false when there is none
    Match match() const noexcept { return current_; }
    Captures captures() const;

private:
    bool search_from(std::size_t start);
    bool search_linearly(std::size_t start);

    const CompiledPattern& pattern_;
    std::string_view text_;
    // PCRE2 searches until it gives up (or when it is not to be used at all), then the linear matcher, whose
    // scratch space is made when it first runs.
    RequiredByteSearch required_;
    Governor governor_;
    bool linear_;
    std::unique_ptr<PikeScratch> pike_;
    std::vector<std::size_t> slots_;  // the current match's groups, start and end each
    std::size_t cursor_ = 0;
    std::optional<std::size_t> last_end_;
    bool done_ = false;
    Match current_;
};

}  // namespace detail

// Immutable after construction; any number of threads may search with one Regex at once.
class Regex {
public:
    // A pattern in the dialect, from a caller; one the dialect refuses throws InvalidArgument, whose text says
    // what is wrong and at which byte offset of the pattern. Its searches on PCRE2 answer to the governor.
    explicit Regex(std::string_view pattern);
    // A fixed pattern of the module, which runs on PCRE2 in time linear in the text: as written, or through
    // `pcre2_rewrite`, a rewrite in PCRE2's own syntax (atomic groups, possessive quantifiers, look-around,
    // (*SKIP)) that gives the same answers to the queries the module makes and avoids the pattern's backtracking.
    // In the rewrite \w \W \b \B \s \S \d \D, also inside classes, keep the dialect's meanings, and the dialect's
    // compile options apply ($ only at the end unless (?m), . excludes only LF, (?m)^ matches after a final LF).
    // PCRE2's JIT misjudges a repetition of one character that follows a piece of several lengths near the start
    // of a pattern, so a rewrite is headed by an empty look-ahead `(?=)`, where the JIT's analysis stops, unless it
    // holds one already: one placed after its opening piece (`(?:^|\n)(?=)...`) is tried only where the opening
    // matched, not at every start. Its searches run on PCRE2 without the governor, and on the linear matcher only where PCRE2 fails (its stack,
    // or a match limit far above any linear search). A pattern or rewrite that does not compile is a fault.
    static Regex fixed(std::string_view pattern, std::string_view pcre2_rewrite = {});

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
    std::vector<std::string_view> split(const Utf8Text& text) const;

    std::size_t group_count() const noexcept;  // capture groups, group 0 included

private:
    friend class RegexSet;
    explicit Regex(std::shared_ptr<const detail::CompiledPattern> pattern) : pattern_(std::move(pattern)) {}
    std::shared_ptr<const detail::CompiledPattern> pattern_;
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
    detail::MatchCursor cursor(*pattern_, text, false);
    while (cursor.next()) visit(cursor.match());
}

template <class Visit>
void Regex::for_each_match(std::string_view text, Visit&& visit) const {
    for_each_match(Utf8Text(text), std::forward<Visit>(visit));
}

template <class Visit>
void Regex::for_each_captures(const Utf8Text& text, Visit&& visit) const {
    detail::MatchCursor cursor(*pattern_, text, true);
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
