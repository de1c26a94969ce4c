#pragma once
// The word character (\w) of the patterns and of the heuristics' word scanners, defined once here in its Unicode
// and its ASCII form. Every other form is built from these: the regex layer's classes, the PCRE2 text of \w, the
// bit table below; the scanners' byte lanes are held to the ASCII form where they are defined (word_scan.hpp).
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace vexhold::text {

// Unicode's word character: Alphabetic, any mark, a decimal digit, connector punctuation or a join control. So a
// combining accent continues a word, while "²" (No) and "½" (No) are no word characters. The properties are named
// as Unicode's aliases spell them, which ICU's set syntax and PCRE2's \p{...} both read.
inline constexpr std::array<std::string_view, 5> WORD_CHARACTER_PROPERTIES = {"Alphabetic", "M", "Nd", "Pc",
                                                                             "Join_Control"};

// ASCII's word character: the patterns' \w under (?-u) and the POSIX class [[:word:]]. Within ASCII the Unicode
// form has exactly these members.
inline constexpr std::array<std::pair<char, char>, 4> ASCII_WORD_RANGES = {
    {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}};

constexpr bool is_ascii_word_character(char32_t c) noexcept {
    for (auto [first, last] : ASCII_WORD_RANGES) {
        if (c >= static_cast<char32_t>(first) && c <= static_cast<char32_t>(last)) return true;
    }
    return false;
}

// The members of one of WORD_CHARACTER_PROPERTIES, by ICU's tables (the dialect's Unicode version), as inclusive
// ranges in ascending order.
std::vector<std::pair<char32_t, char32_t>> word_character_part(std::string_view property);

// Unicode's word character as a bit table of the Basic Multilingual Plane and sorted ranges beyond it, built from
// ICU's tables on first use: scanning loops fetch the table once and test each character without a property lookup.
class WordCharacterTable {
public:
    static const WordCharacterTable& get();
    bool contains(char32_t c) const noexcept {
        if (c < 0x10000) return ((bmp_[c >> 6] >> (c & 63)) & 1) != 0;
        return contains_beyond_basic_plane(c);
    }

private:
    WordCharacterTable();
    bool contains_beyond_basic_plane(char32_t c) const noexcept;

    std::array<std::uint64_t, 0x10000 / 64> bmp_{};
    std::vector<std::pair<char32_t, char32_t>> beyond_bmp_;  // inclusive ranges, ascending
};

inline bool is_word_character(char32_t c) { return WordCharacterTable::get().contains(c); }

}  // namespace vexhold::text
