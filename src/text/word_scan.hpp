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
#include <array>
#include <cstddef>
#include <string_view>

#include "unicode.hpp"

namespace vexhold::text {

namespace detail {

inline constexpr std::array<bool, 128> ASCII_WORD_CHARACTERS = [] {
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c) {
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    return table;
}();

// One ASCII capital followed by one or more ASCII small letters, and nothing else.
inline bool is_capitalised_run(std::string_view run) noexcept {
    if (run.size() < 2 || run[0] < 'A' || run[0] > 'Z') return false;
    for (std::size_t i = 1; i < run.size(); ++i) {
        if (run[i] < 'a' || run[i] > 'z') return false;
    }
    return true;
}

inline bool is_all_white_space(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_white_space(next_code_point(text, i))) return false;
    }
    return true;
}

}  // namespace detail

// Calls `visit(run, ascii_lowercase)` for every maximal run of word characters of `text`, left to right; runs
// are views into it, and `ascii_lowercase` tells a run that lowercasing leaves unchanged because it holds only
// ASCII and no capital.
template <class Visit>
void for_each_word_run(std::string_view text, Visit&& visit) {
    constexpr std::size_t none = std::string_view::npos;
    const WordCharacterTable& words = WordCharacterTable::get();
    std::size_t start = none;
    bool ascii_lowercase = true;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t at = i;
        auto byte = static_cast<unsigned char>(text[i]);
        bool word;
        if (byte < 0x80) {
            word = detail::ASCII_WORD_CHARACTERS[byte];
            ++i;
        } else {
            word = words.contains(detail::next_code_point(text, i));
        }
        if (word) {
            if (start == none) {
                start = at;
                ascii_lowercase = true;
            }
            ascii_lowercase = ascii_lowercase && byte < 0x80 && !(byte >= 'A' && byte <= 'Z');
        } else if (start != none) {
            visit(text.substr(start, at - start), ascii_lowercase);
            start = none;
        }
    }
    if (start != none) visit(text.substr(start), ascii_lowercase);
}

// Joins the word runs of a text, fed in order, into capitalised phrases.
class PhraseChain {
public:
    explicit PhraseChain(std::string_view text) noexcept : text_(text) {}

    // Takes the next run of the text; calls `visit(phrase)` when the run ends a phrase.
    template <class Visit>
    void add(std::string_view run, Visit&& visit) {
        auto start = static_cast<std::size_t>(run.data() - text_.data());
        bool capitalised = detail::is_capitalised_run(run);
        if (start_ != NONE) {
            if (capitalised && detail::is_all_white_space(text_.substr(end_, start - end_))) {
                end_ = start + run.size();
                return;
            }
            finish(visit);
        }
        if (capitalised) {
            start_ = start;
            end_ = start + run.size();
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
    for_each_word_run(text, [&](std::string_view run, bool) { chain.add(run, visit); });
    chain.finish(visit);
}

}  // namespace vexhold::text
