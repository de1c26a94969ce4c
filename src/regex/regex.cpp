/*
 * Compiles dialect patterns into a CompiledPattern (the linear automaton, an optional PCRE2
 * program and the required bytes) and runs every search through MatchCursor. A cursor first asks
 * whether the required bytes still occur after the start, then tries PCRE2 unless the pattern has
 * no PCRE2 program or the linear engine is forced, and hands the search to the Pike matcher when
 * PCRE2 gives up or runs long. Each public search on Regex builds its own cursor, so a Regex holds
 * no search state.
 */
#include "regex.hpp"

#include <atomic>
#include <string>

#include "compiled_pattern.hpp"
#include "dialect_parser.hpp"
#include "fixed_pattern_rewrite.hpp"
#include "pcre2_writer.hpp"
#include "pike_vm.hpp"
#include "text/utf8.hpp"
#include "types/error.hpp"

namespace vexhold::regex {
namespace detail {
namespace {

// Read once per cursor, when it is constructed, so a change affects only cursors made after it.
std::atomic<Engine> forced_engine{Engine::automatic};

}  // namespace

void force_engine(Engine engine) noexcept { forced_engine.store(engine, std::memory_order_relaxed); }

std::shared_ptr<const CompiledPattern> compile(const ParsedPattern& parsed) {
    // `fast` starts null and stays null when the pattern has no PCRE2 translation, which makes
    // every search of this pattern linear.
    auto compiled = std::make_shared<CompiledPattern>(CompiledPattern{Nfa(parsed), nullptr, required_bytes(parsed.root)});
    if (std::optional<Pcre2Pattern> translated = write_pcre2(parsed)) {
        compiled->fast = Pcre2Program::compile(*translated, Pcre2Program::Use::caller);
    }
    return compiled;
}

namespace {

std::shared_ptr<const CompiledPattern> compile_fixed(std::string_view pattern, std::string_view rewrite) {
    const ParsedPattern parsed = parse_dialect(pattern);
    auto compiled = std::make_shared<CompiledPattern>(CompiledPattern{Nfa(parsed), nullptr, required_bytes(parsed.root)});
    Pcre2Pattern translated;
    if (!rewrite.empty()) {
        translated.text = translate_rewrite(rewrite);
    } else if (std::optional<Pcre2Pattern> written = write_pcre2(parsed)) {
        translated.text = std::move(written->text);  // searched whole: its anchor character serves caller patterns
    } else {
        return compiled;
    }
    compiled->fast = Pcre2Program::compile(translated, Pcre2Program::Use::fixed);
    // The cursor sizes its slots by the pattern's group count and lets PCRE2 fill them, so a
    // rewrite with a different number of groups would leave slots unfilled or overrun them.
    if (compiled->fast->group_count() != compiled->group_count()) {
        throw InternalFault("a regex rewrite has other groups than its pattern: " + std::string(rewrite));
    }
    return compiled;
}

}  // namespace

// Without groups only two slots are kept, which is enough for the whole match.
MatchCursor::MatchCursor(const CompiledPattern& pattern, const Utf8Text& text, bool groups)
    : pattern_(pattern),
      text_(text.view()),
      required_(pattern.required),
      linear_(pattern.fast == nullptr || forced_engine.load(std::memory_order_relaxed) == Engine::linear),
      slots_(groups ? 2 * pattern.group_count() : 2) {}

MatchCursor::~MatchCursor() = default;

bool MatchCursor::search_from(std::size_t start) {
    // When a required byte no longer occurs at or after `start`, no match can begin there, so
    // neither engine runs.
    if (start > text_.size() || !required_.remains(text_, start)) return false;
    if (!linear_) {
        switch (pattern_.fast->search(text_, start, slots_, governor_)) {
            case Pcre2Program::Outcome::found:
                current_ = Match{slots_[0], slots_[1]};
                return true;
            case Pcre2Program::Outcome::none:
                return false;
            case Pcre2Program::Outcome::gave_up:
                // From here on every later search of this cursor also runs linearly; this search
                // then falls through and restarts at `start`.
                linear_ = true;
                break;
            case Pcre2Program::Outcome::long_run:
                // This one search goes to the linear matcher; the next starts on PCRE2 again.
                return search_linearly(slots_[0]);
        }
    }
    return search_linearly(start);
}

bool MatchCursor::search_linearly(std::size_t start) {
    // The scratch space is made on the first linear search and reused by the cursor's later
    // searches.
    if (pike_ == nullptr) pike_ = std::make_unique<PikeScratch>();
    if (!pike_search(pattern_.nfa, text_, start, slots_, *pike_)) return false;
    current_ = Match{slots_[0], slots_[1]};
    return true;
}

bool MatchCursor::next() {
    if (done_ || !search_from(cursor_)) {
        done_ = true;
        return false;
    }
    // An empty match where the previous match ended is not reported: the search moves on by one character.
    if (current_.start == current_.end && last_end_ == current_.end) {
        if (current_.end >= text_.size() ||
            !search_from(current_.end + text::utf8::sequence_length(text_[current_.end]))) {
            done_ = true;
            return false;
        }
    }
    cursor_ = current_.end;
    last_end_ = current_.end;
    return true;
}

Captures MatchCursor::captures() const { return Captures(text_, slots_); }

}  // namespace detail

std::optional<Match> Captures::get(std::size_t group) const {
    // A group number past the last group also gives nullopt instead of reading beyond `offsets_`.
    if (group >= size() || offsets_[2 * group] == std::string_view::npos) return std::nullopt;
    return Match{offsets_[2 * group], offsets_[2 * group + 1]};
}

std::string_view Captures::str(std::size_t group) const {
    std::optional<Match> m = get(group);
    return m ? text_.substr(m->start, m->end - m->start) : std::string_view();
}

Regex::Regex(std::string_view pattern) : pattern_(detail::compile(detail::parse_dialect(pattern))) {}

Regex Regex::fixed(std::string_view pattern, std::string_view pcre2_rewrite) {
    return Regex(detail::compile_fixed(pattern, pcre2_rewrite));
}

bool Regex::is_match(std::string_view text) const { return is_match(Utf8Text(text)); }

bool Regex::is_match(const Utf8Text& text) const {
    detail::MatchCursor cursor(*pattern_, text, false);
    return cursor.next();
}

std::optional<Match> Regex::find(std::string_view text) const {
    detail::MatchCursor cursor(*pattern_, Utf8Text(text), false);
    if (!cursor.next()) return std::nullopt;
    return cursor.match();
}

std::size_t Regex::count(std::string_view text) const { return count(Utf8Text(text)); }

std::size_t Regex::count(const Utf8Text& text) const {
    std::size_t n = 0;
    // Counts the same non-overlapping matches that the cursor reports, empty matches included.
    for_each_match(text, [&](Match) { ++n; });
    return n;
}

std::optional<Captures> Regex::captures(std::string_view text) const { return captures(Utf8Text(text)); }

std::optional<Captures> Regex::captures(const Utf8Text& text) const {
    detail::MatchCursor cursor(*pattern_, text, true);
    if (!cursor.next()) return std::nullopt;
    return cursor.captures();
}

std::vector<std::string_view> Regex::split(std::string_view text) const { return split(Utf8Text(text)); }

std::vector<std::string_view> Regex::split(const Utf8Text& text) const {
    const std::string_view whole = text.view();
    std::vector<std::string_view> pieces;
    std::size_t last = 0;
    // For "," over "a,,b", the matches [1,2] and [2,3] give the pieces "a" and ""; the tail then
    // adds "b".
    for_each_match(text, [&](Match m) {
        pieces.push_back(whole.substr(last, m.start - last));
        last = m.end;
    });
    // The tail is always added, so n matches give n+1 pieces, and a text with no match gives
    // itself as the only piece.
    pieces.push_back(whole.substr(last));
    return pieces;
}

std::size_t Regex::group_count() const noexcept { return pattern_->group_count(); }

}  // namespace vexhold::regex
