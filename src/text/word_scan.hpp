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
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "byte_lanes.hpp"
#include "unicode.hpp"
#include "utf8.hpp"
#include "word_character.hpp"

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

// Eight bytes of text classified at once (byte_lanes.hpp). Bytes past the end of the text read as NUL, which is
// no word character.
struct ByteClasses {
    std::uint64_t word;       // an ASCII word character: a-z, A-Z, 0-9, _
    std::uint64_t capital;    // A-Z
    std::uint64_t small;      // a-z
    std::uint64_t multibyte;  // part of a character beyond ASCII, settled one character at a time
};

// The eight bytes from text[at], the first in the lowest lane.
inline std::uint64_t load_eight(std::string_view text, std::size_t at) noexcept {
    // A copy of a fixed size compiles to one load; only the last few bytes of a text take the general copy.
    if (text.size() - at >= 8) return lanes::load(text.data() + at);
    char padded[8] = {};
    std::memcpy(padded, text.data() + at, text.size() - at);
    return lanes::load(padded);
}

constexpr ByteClasses classify_eight(std::uint64_t bytes) noexcept {
    const std::uint64_t ascii = lanes::ascii(bytes);
    // Setting bit 5 folds A-Z onto a-z, and nothing else onto a-z.
    const std::uint64_t letter = lanes::in_range_of_seven_bits(bytes | 0x20 * lanes::ONES, 'a', 'z') & ascii;
    const std::uint64_t capital = lanes::in_range_of_seven_bits(bytes, 'A', 'Z') & ascii;
    const std::uint64_t digit = lanes::in_range_of_seven_bits(bytes, '0', '9') & ascii;
    return {letter | digit | lanes::equal_to(bytes, '_'), capital, letter & ~capital, lanes::beyond_ascii(bytes)};
}

// The lanes' word bytes are the ASCII word characters, byte for byte.
static_assert([] {
    for (unsigned byte = 0; byte < 0x80; ++byte) {
        if (((classify_eight(byte).word & 0x80) != 0) != is_ascii_word_character(byte)) return false;
    }
    return true;
}());

inline bool is_all_white_space(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_white_space(utf8::decode(text, i))) return false;
    }
    return true;
}

}  // namespace detail

// Calls `visit(run)` with every maximal run of word characters of `text` (a WordRun), left to right. ASCII is
// read eight bytes at a time; a character beyond ASCII is decoded and looked up on its own.
template <class Visit>
void for_each_word_run(std::string_view text, Visit&& visit) {
    const WordCharacterTable& words = WordCharacterTable::get();
    const std::size_t n = text.size();
    auto beyond_ascii = [&](std::size_t at) { return static_cast<unsigned char>(text[at]) >= 0x80; };
    // Whether the character beyond ASCII at `at` is a word character; `next` is set past it.
    auto is_word_at = [&](std::size_t at, std::size_t& next) {
        next = at;
        return words.contains(utf8::decode(text, next));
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
        i += lanes::lanes_before(candidates);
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
            const std::size_t count = lanes::lanes_before(~c.word & lanes::HIGHS);
            const std::uint64_t taken = lanes::first_lanes(count);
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

}  // namespace vexhold::text
