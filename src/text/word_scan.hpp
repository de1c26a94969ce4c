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

inline constexpr std::array<bool, 128> ascii_word_characters = [] {
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c) {
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    return table;
}();

// Whether the character at text[i] is a word character; advances `i` past it.
inline bool next_is_word_character(std::string_view text, std::size_t& i) noexcept {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
        ++i;
        return ascii_word_characters[byte];
    }
    return is_word_character(next_code_point(text, i));
}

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

// Calls `visit(run)` for every maximal run of word characters of `text`, left to right; runs are views into it.
template <class Visit>
void for_each_word_run(std::string_view text, Visit&& visit) {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t start = none;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t at = i;
        if (detail::next_is_word_character(text, i)) {
            if (start == none) start = at;
        } else if (start != none) {
            visit(text.substr(start, at - start));
            start = none;
        }
    }
    if (start != none) visit(text.substr(start));
}

// Calls `visit(phrase)` for every capitalised phrase of `text`, left to right and without overlap; phrases are
// views into it.
template <class Visit>
void for_each_capitalised_phrase(std::string_view text, Visit&& visit) {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t phrase_start = none;
    std::size_t phrase_end = 0;
    for_each_word_run(text, [&](std::string_view run) {
        auto start = static_cast<std::size_t>(run.data() - text.data());
        if (phrase_start != none) {
            if (detail::is_capitalised_run(run) &&
                detail::is_all_white_space(text.substr(phrase_end, start - phrase_end))) {
                phrase_end = start + run.size();
                return;
            }
            visit(text.substr(phrase_start, phrase_end - phrase_start));
            phrase_start = none;
        }
        if (detail::is_capitalised_run(run)) {
            phrase_start = start;
            phrase_end = start + run.size();
        }
    });
    if (phrase_start != none) visit(text.substr(phrase_start, phrase_end - phrase_start));
}

}  // namespace vexhold::text
