#pragma once
// The Unicode rules every text subsystem shares: what counts as whitespace and how text is lowercased.
#include <string>
#include <string_view>

namespace vexhold::text {

// The full Unicode default lowercase mapping (root locale, final-sigma rule): one character may become several,
// as U+0130 does. Nothing is folded, normalised or trimmed.
std::string to_lowercase(std::string_view text);

// The Unicode White_Space property, which is narrower than C's isspace beyond ASCII and wider within Unicode.
bool is_white_space(char32_t c) noexcept;

// The patterns' word character (\w): Alphabetic, any mark, a decimal digit, connector punctuation or a join
// control. So a combining accent continues a word, while "²" (No) and "½" (No) are no word characters.
bool is_word_character(char32_t c) noexcept;

// Calls `visit(piece)` for every maximal run of non-White_Space characters of UTF-8 `text`, in order. The pieces
// are views into `text`; empty pieces never occur.
template <class Visit>
void for_each_word(std::string_view text, Visit&& visit);

namespace detail {
// Decodes the code point starting at `text[i]` and advances `i` past it; malformed bytes decode one at a time
// as U+FFFD, which is not whitespace.
char32_t next_code_point(std::string_view text, std::size_t& i) noexcept;
}  // namespace detail

template <class Visit>
void for_each_word(std::string_view text, Visit&& visit) {
    std::size_t start = std::string_view::npos;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t at = i;
        auto byte = static_cast<unsigned char>(text[i]);
        bool space;
        if (byte < 0x80) {
            // ASCII White_Space: tab, line feed, vertical tab, form feed, carriage return and space.
            space = byte == ' ' || (byte >= '\t' && byte <= '\r');
            ++i;
        } else {
            space = is_white_space(detail::next_code_point(text, i));
        }
        if (space) {
            if (start != std::string_view::npos) visit(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = at;
        }
    }
    if (start != std::string_view::npos) visit(text.substr(start));
}

}  // namespace vexhold::text
