#pragma once
// One-pass scanners that find exactly the matches of the heuristics' two word patterns, without a regex engine.
// Both patterns are hot (every lite score and divergence runs them over both texts), and both reduce to facts
// about runs of word characters:
//
//   words    \b\w+\b                               a maximal run of word characters
//   phrases  \b[A-Z][a-z]+(?:\s+[A-Z][a-z]+)*\b    a chain of runs of the form [A-Z][a-z]+, each pair of
//                                                  neighbours separated by White_Space alone
//
// A phrase ends where the next run breaks the chain: a run such as "Yorké" or "McDonald" fails the closing \b
// after its letters, and the leftmost-first search then backs off to the chain before it.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "unicode.hpp"

namespace vexhold::text {

// A maximal run of word characters, a view into its text.
struct WordRun {
    std::string_view text;
    // ASCII without capitals, which lowercasing leaves as it is.
    bool ascii_lowercase;
    // One ASCII capital followed by one or more ASCII small letters and nothing else: a word a phrase is made of.
    bool capitalised;
};

namespace detail {

// Eight bytes of text at a time, classified without a branch per byte: the high bit of each byte of a mask is set
// where that byte is of the class. Bytes past the end of the text read as NUL, which is no word character.
struct ByteClasses {
    std::uint64_t word;       // an ASCII word character: a-z, A-Z, 0-9, _
    std::uint64_t capital;    // A-Z
    std::uint64_t small;      // a-z
    std::uint64_t multibyte;  // part of a character beyond ASCII, settled one character at a time
};

inline constexpr std::uint64_t BYTE_ONES = 0x0101010101010101ull;
inline constexpr std::uint64_t BYTE_HIGHS = 0x8080808080808080ull;

// The eight bytes from text[at], the first in the lowest byte of the number.
inline std::uint64_t load_eight(std::string_view text, std::size_t at) noexcept {
    std::uint64_t v = 0;
    // A copy of a fixed size compiles to one load; only the last few bytes of a text take the general copy.
    if (text.size() - at >= 8) std::memcpy(&v, text.data() + at, 8);
    else std::memcpy(&v, text.data() + at, text.size() - at);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

inline ByteClasses classify_eight(std::uint64_t bytes) noexcept {
    const std::uint64_t multibyte = bytes & BYTE_HIGHS;
    // Each byte reduced to seven bits, so adding a constant below 0x81 to it never carries into its neighbour.
    const std::uint64_t x = bytes & ~BYTE_HIGHS;
    auto in_range = [](std::uint64_t v, unsigned lo, unsigned hi) {
        const std::uint64_t at_least_lo = v + (0x80 - lo) * BYTE_ONES;
        const std::uint64_t above_hi = v + (0x7F - hi) * BYTE_ONES;
        return at_least_lo & ~above_hi & BYTE_HIGHS;
    };
    // Setting bit 5 folds A-Z onto a-z, and nothing else onto a-z.
    const std::uint64_t letter = in_range(x | 0x20 * BYTE_ONES, 'a', 'z');
    const std::uint64_t not_underscore = x ^ ('_' * BYTE_ONES);
    const std::uint64_t underscore = ~((not_underscore + 0x7F * BYTE_ONES) | not_underscore) & BYTE_HIGHS;
    const std::uint64_t ascii = ~multibyte & BYTE_HIGHS;
    const std::uint64_t capital = in_range(x, 'A', 'Z') & ascii;
    return {(letter | in_range(x, '0', '9') | underscore) & ascii, capital, letter & ascii & ~capital, multibyte};
}

// How many bytes come before the first one marked in `mask` (8 when none is).
inline std::size_t bytes_before(std::uint64_t mask) noexcept {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

// The high bits of the first `count` bytes (count <= 8).
inline std::uint64_t first_bytes(std::size_t count) noexcept {
    return count >= 8 ? BYTE_HIGHS : BYTE_HIGHS & ((std::uint64_t{1} << (8 * count)) - 1);
}

inline bool is_all_white_space(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_white_space(next_code_point(text, i))) return false;
    }
    return true;
}

}  // namespace detail

// Calls `visit(run)` with every maximal run of word characters of `text` (a WordRun), left to right. ASCII is
// read eight bytes at a time; a character beyond ASCII is decoded and looked up on its own.
template <class Visit>
void for_each_word_run(std::string_view text, Visit&& visit) {
    using detail::BYTE_HIGHS;
    const WordCharacterTable& words = WordCharacterTable::get();
    const std::size_t n = text.size();
    auto beyond_ascii = [&](std::size_t at) { return static_cast<unsigned char>(text[at]) >= 0x80; };
    // Whether the character beyond ASCII at `at` is a word character; `next` is set past it.
    auto is_word_at = [&](std::size_t at, std::size_t& next) {
        next = at;
        return words.contains(detail::next_code_point(text, next));
    };
    std::size_t i = 0;
    std::size_t next = 0;
    while (i < n) {
        detail::ByteClasses c = detail::classify_eight(detail::load_eight(text, i));
        const std::uint64_t candidates = c.word | c.multibyte;
        if (candidates == 0) {
            i += 8;
            continue;
        }
        i += detail::bytes_before(candidates);
        const std::size_t start = i;
        bool ascii_lowercase = true;
        bool capitalised = true;  // until the run shows otherwise
        if (beyond_ascii(i)) {
            if (!is_word_at(i, next)) {
                i = next;
                continue;
            }
            ascii_lowercase = false;
            capitalised = false;
            i = next;
        }
        while (i < n) {
            c = detail::classify_eight(detail::load_eight(text, i));
            const std::size_t count = detail::bytes_before(~c.word & BYTE_HIGHS);
            const std::uint64_t taken = detail::first_bytes(count);
            ascii_lowercase = ascii_lowercase && (c.capital & taken) == 0;
            // A capitalised run is letters whose one capital is its first byte.
            const std::uint64_t first_capital = i == start ? 0x80 : 0;
            capitalised = capitalised && (c.capital & taken) == first_capital && ((c.capital | c.small) & taken) == taken;
            i += count;
            if (count == 8) continue;
            if (i < n && beyond_ascii(i) && is_word_at(i, next)) {
                ascii_lowercase = false;
                capitalised = false;
                i = next;
                continue;
            }
            break;
        }
        visit(WordRun{text.substr(start, i - start), ascii_lowercase, capitalised && i - start >= 2});
    }
}

// Joins the word runs of a text, fed in order, into capitalised phrases.
class PhraseChain {
public:
    explicit PhraseChain(std::string_view text) noexcept : text_(text) {}

    // Takes the next run of the text; calls `visit(phrase)` when the run ends a phrase.
    template <class Visit>
    void add(const WordRun& run, Visit&& visit) {
        auto start = static_cast<std::size_t>(run.text.data() - text_.data());
        if (start_ != NONE) {
            if (run.capitalised && detail::is_all_white_space(text_.substr(end_, start - end_))) {
                end_ = start + run.text.size();
                return;
            }
            finish(visit);
        }
        if (run.capitalised) {
            start_ = start;
            end_ = start + run.text.size();
        }
    }

    // Calls `visit(phrase)` for a phrase still open; call it after the last run.
    template <class Visit>
    void finish(Visit&& visit) {
        if (start_ != NONE) visit(text_.substr(start_, end_ - start_));
        start_ = NONE;
    }

private:
    static constexpr std::size_t NONE = std::string_view::npos;
    std::string_view text_;
    std::size_t start_ = NONE;
    std::size_t end_ = 0;
};

// Calls `visit(phrase)` for every capitalised phrase of `text`, left to right and without overlap; phrases are
// views into it.
template <class Visit>
void for_each_capitalised_phrase(std::string_view text, Visit&& visit) {
    PhraseChain chain(text);
    for_each_word_run(text, [&](const WordRun& run) { chain.add(run, visit); });
    chain.finish(visit);
}

}  // namespace vexhold::text
