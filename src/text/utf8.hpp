#pragma once
// UTF-8 as every subsystem reads and writes it: sequence lengths, encoding, decoding forward and backward, and the
// check of well-formedness. Texts come in two kinds. Text of any bytes (what the heuristics, the index and the
// lowercasing read) decodes a byte that starts no complete sequence alone, as U+FFFD. Text known to be
// well-formed (the regex layer's patterns, and the texts it searches, a Utf8Text) decodes without a test.
// Inline: scanning loops decode once per character.
#include <cstddef>
#include <string>
#include <string_view>

namespace vexhold::text::utf8 {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// Whether `byte` continues a sequence rather than starting one.
constexpr bool is_continuation_byte(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The length of the sequence that `lead` starts, read from its high bits alone: 1 for ASCII and for a byte that
// starts no sequence.
constexpr std::size_t sequence_length(unsigned char lead) noexcept {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The length of the sequence `lead` starts in well-formed text; 0 for a byte no well-formed sequence starts with
// (a continuation byte, C0 and C1, which could only start overlong forms, and F5 to FF, beyond U+10FFFF).
constexpr std::size_t well_formed_length(unsigned char lead) noexcept {
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return lead <= 0xF4 ? 4 : 0;
}

// The bits of the code point that the lead byte of a sequence of `length` (2 to 4) bytes carries.
constexpr char32_t lead_bits(unsigned char lead, std::size_t length) noexcept { return lead & (0x7Fu >> length); }

// How many bytes `c` takes.
constexpr std::size_t encoded_length(char32_t c) noexcept { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Writes `c` at `out` and returns the end of what it wrote (one to four bytes).
inline char* encode(char* out, char32_t c) noexcept {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

inline std::string encoded(char32_t c) {
    char bytes[4];
    return std::string(bytes, encode(bytes, c));
}

// ---- text of any bytes ------------------------------------------------------------------------------------------

// Decodes the character starting at text[i] and moves `i` past it. A byte that starts no complete sequence (a
// continuation byte, a lead beyond F4, a sequence cut short) decodes alone as U+FFFD; lead and continuation bytes
// alone decide, so an overlong form or a surrogate decodes to what it spells.
inline char32_t decode(std::string_view text, std::size_t& i) noexcept {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    const std::size_t length = sequence_length(lead);
    if (length == 1 || lead > 0xF4 || i + length > text.size()) {
        ++i;
        return REPLACEMENT_CHARACTER;
    }
    char32_t c = lead_bits(lead, length);
    for (std::size_t k = 1; k < length; ++k) {
        if (!is_continuation_byte(text[i + k])) {
            ++i;
            return REPLACEMENT_CHARACTER;
        }
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    return c;
}

// Decodes the character that ends just before text[i] and moves `i` back to its start: the character decode()
// reads from there, when it ends at text[i - 1]; otherwise the byte before `i` alone, as U+FFFD.
inline char32_t decode_backward(std::string_view text, std::size_t& i) noexcept {
    std::size_t start = i - 1;
    while (start > 0 && i - start < 4 && is_continuation_byte(text[start])) --start;
    std::size_t end = start;
    const char32_t c = decode(text, end);
    if (end != i) {
        i -= 1;
        return REPLACEMENT_CHARACTER;
    }
    i = start;
    return c;
}

// ---- well-formed text -------------------------------------------------------------------------------------------

// Decodes the character starting at text[i] of well-formed text and moves `i` past it. A sequence cut short by
// the end of `text` reads as far as it goes.
inline char32_t decode_valid(std::string_view text, std::size_t& i) noexcept {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = sequence_length(lead);
    char32_t c = length == 1 ? lead : lead_bits(lead, length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    return c;
}

// Decodes the character of well-formed text that ends just before text[i] and moves `i` back to its start.
inline char32_t decode_valid_backward(std::string_view text, std::size_t& i) noexcept {
    std::size_t start = i - 1;
    while (start > 0 && is_continuation_byte(text[start])) --start;
    i = start;
    return decode_valid(text, start);
}

// Whether `text` is well-formed: no byte outside a sequence, no sequence cut short, no overlong form, surrogate or
// value beyond U+10FFFF. A vector block at a time where the processor has the instructions (utf8_validation.hpp).
bool is_valid(std::string_view text) noexcept;

}  // namespace vexhold::text::utf8
