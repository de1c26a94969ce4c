#pragma once
// The Unicode rules the text subsystems share besides UTF-8 itself (utf8.hpp) and the word character
// (word_character.hpp): the full lowercase mapping, with a test for text it leaves as it is; White_Space, with the
// trimming and the whitespace-separated words it makes; and the term character of the index and of capture group
// names.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_lanes.hpp"
#include "utf8.hpp"

namespace vexhold::text {

// The full Unicode default lowercase mapping (root locale, final-sigma rule): one character may become several,
// as U+0130 does. Nothing is folded, normalised or trimmed. It is ICU's mapping, read from tables built on first
// use: the simple lowercase of each character, except for U+0130 and for the capital sigma, the one character
// whose lowercase depends on its neighbours.
std::string to_lowercase(std::string_view text);

// Whether lowercasing leaves `text` as it is because it holds only ASCII and no capital. Read eight bytes at a
// time, the last eight (or four) overlapping those before, so a word takes one or two tests.
inline bool is_ascii_lowercase(std::string_view text) noexcept {
    auto clean = [](std::uint64_t v) {
        return (lanes::beyond_ascii(v) | lanes::in_range_of_seven_bits(v, 'A', 'Z')) == 0;
    };
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n < 4) {
        for (char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
        }
        return true;
    }
    if (n < 8) return clean(lanes::load_four(p) | lanes::load_four(p + n - 4) << 32);
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        if (!clean(lanes::load(p + i))) return false;
    }
    return clean(lanes::load(p + n - 8));
}

// to_lowercase(text) appended to `out`, so that a buffer reused across texts spares an allocation per text.
void append_lowercase(std::string& out, std::string_view text);

// The most bytes the lowercase of `size` bytes can take: two UTF-8 bytes may become three (U+0130 and U+023A
// do), never more.
constexpr std::size_t most_lowercase_bytes(std::size_t size) noexcept { return size + size / 2; }

// The lowercase of text.substr(from, size) as it reads within the whole of `text`, so a piece lowercases exactly as
// it does in to_lowercase(text) (the final-sigma rule looks past the piece's ends). Written at `out`, which has
// room for most_lowercase_bytes(size); returns the end of it.
char* write_lowercase(char* out, std::string_view text, std::size_t from, std::size_t size);

namespace detail {
bool has_white_space_property(char32_t c) noexcept;
}  // namespace detail

// The Unicode White_Space property, which is narrower than C's isspace beyond ASCII and wider within Unicode.
// In ASCII: tab, line feed, vertical tab, form feed, carriage return and space.
inline bool is_white_space(char32_t c) noexcept {
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return detail::has_white_space_property(c);
}

// Characters of the index's terms and of regex capture group names: Alphabetic, or a number (general categories Nd,
// Nl and No). Read from a bit table of the Basic Multilingual Plane, built on first use.
bool is_term_character(char32_t c) noexcept;

// `text` without the White_Space characters at either end (a view into `text`).
std::string_view trim_white_space(std::string_view text) noexcept;

namespace detail {

// What a byte of UTF-8 text says about White_Space: no White_Space character starts with it (continuation bytes
// and the lead bytes of most scripts), it is ASCII White_Space, or it leads a sequence that may be White_Space.
enum class SpaceStart : unsigned char { never, ascii_space, maybe };
const std::array<SpaceStart, 256>& white_space_starts();

// The first position from `i` on whose byte is below 0x21 or above 0x7F, found eight bytes at a time: the bytes
// skipped are printable ASCII, which no White_Space character starts with.
inline std::size_t skip_printable_ascii(std::string_view text, std::size_t i) noexcept {
    while (i + 8 <= text.size()) {
        const std::uint64_t bytes = lanes::load(text.data() + i);
        // A byte below 0x21 borrows into its own high bit, so no stop goes unmarked; a borrow may also mark a
        // byte that is no stop, which only ends the skip early.
        const std::uint64_t stops = ((bytes - 0x21 * lanes::ONES) | bytes) & lanes::HIGHS;
        if (stops != 0) return i + lanes::lanes_before(stops);
        i += 8;
    }
    return i;
}

}  // namespace detail

// Calls `visit(piece)` for every maximal run of non-White_Space characters of UTF-8 `text`, in order. The pieces
// are views into `text`; empty pieces never occur.
template <class Visit>
void for_each_word(std::string_view text, Visit&& visit) {
    // Most bytes are settled by their value alone; only the few lead bytes that White_Space characters share
    // need the character decoded.
    const std::array<detail::SpaceStart, 256>& starts = detail::white_space_starts();
    auto kind = [&](std::size_t at) { return starts[static_cast<unsigned char>(text[at])]; };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        // A word: bytes up to the first character that is White_Space.
        while ((i = detail::skip_printable_ascii(text, i)) < text.size()) {
            if (kind(i) == detail::SpaceStart::never) {
                ++i;
                continue;
            }
            std::size_t next = i;
            if (kind(i) == detail::SpaceStart::maybe && !is_white_space(utf8::decode(text, next))) {
                i = next;
                continue;
            }
            break;
        }
        if (i > start) visit(text.substr(start, i - start));
        // The White_Space that follows.
        while (i < text.size()) {
            if (kind(i) == detail::SpaceStart::ascii_space) {
                ++i;
                continue;
            }
            std::size_t next = i;
            if (kind(i) == detail::SpaceStart::maybe && is_white_space(utf8::decode(text, next))) {
                i = next;
                continue;
            }
            break;
        }
    }
}

}  // namespace vexhold::text
