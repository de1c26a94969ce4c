#pragma once
// Reading and writing UTF-8 inside the regex layer, where patterns and searched texts are known to be valid.
#include <cstddef>
#include <string>
#include <string_view>

#include "text/unicode.hpp"

namespace vexhold::regex::detail {

// The length of the sequence that starts with `lead`.
inline std::size_t utf8_length(unsigned char lead) noexcept { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The code point starting at text[i]; moves i past it. A sequence cut short by the end of `text` reads as far
// as it goes.
inline char32_t decode_utf8(std::string_view text, std::size_t& i) noexcept {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = utf8_length(lead);
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n && i + k < text.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    return c;
}

// The start of the character that ends just before byte `end`.
inline std::size_t previous_utf8_start(std::string_view text, std::size_t end) noexcept {
    std::size_t at = end - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

inline std::string encode_utf8(char32_t c) {
    char bytes[4];
    return std::string(bytes, text::detail::put_utf8(bytes, c));
}

}  // namespace vexhold::regex::detail
