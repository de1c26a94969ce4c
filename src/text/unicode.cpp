#include "unicode.hpp"

#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace vexhold::text {
namespace {

// U+03A3 is the one character whose full lowercase depends on its neighbours (the final-sigma rule).
constexpr std::string_view capital_sigma = "\u03A3";

// The simple lowercase of every code point of the Basic Multilingual Plane, read from ICU once. Outside the
// plane ICU is asked each time; such characters are rare.
class LowercaseTable {
public:
    static const LowercaseTable& get() {
        static const LowercaseTable table;
        return table;
    }
    char32_t map(char32_t c) const noexcept {
        if (c < 0x10000 && bmp_[c] != outside_plane) return bmp_[c];
        return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    }

private:
    static constexpr char16_t outside_plane = 0xFFFF;
    LowercaseTable() {
        for (char32_t c = 0; c < 0x10000; ++c) {
            auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
            bmp_[c] = lower < 0x10000 ? static_cast<char16_t>(lower) : outside_plane;
        }
    }
    std::array<char16_t, 0x10000> bmp_{};
};

// Writes `c` as UTF-8 at `w` and returns the end of what it wrote.
char* put_utf8(char* w, char32_t c) noexcept {
    if (c < 0x80) {
        *w++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *w++ = static_cast<char>(0xC0 | (c >> 6));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (c >> 12));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (c >> 18));
        *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return w;
}

// Lowercases the whole text with ICU, which applies the final-sigma rule.
void append_contextual_lowercase(std::string& out, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("text too long to lowercase");
    auto length = static_cast<int32_t>(text.size());
    std::size_t at = out.size();
    // Lowercasing rarely grows a text; when it does, ICU reports the size it needs.
    out.resize(at + text.size());
    auto map_into = [&](int32_t capacity, UErrorCode& status) {
        // "" selects the root locale: language-neutral mappings, with the final-sigma context always applied.
        return icu::CaseMap::utf8ToLower("", 0, text.data(), length, out.data() + at, capacity, nullptr, status);
    };
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = map_into(length, status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(at + static_cast<std::size_t>(needed));
        needed = map_into(needed, status);
    }
    if (U_FAILURE(status)) throw std::runtime_error(std::string("lowercase mapping failed: ") + u_errorName(status));
    out.resize(at + static_cast<std::size_t>(needed));
}

}  // namespace

bool lowercases_piecewise(std::string_view text) noexcept { return text.find(capital_sigma) == std::string_view::npos; }

void append_lowercase_piece(std::string& out, std::string_view piece) {
    const LowercaseTable& table = LowercaseTable::get();
    // A lowercase is at most half as long again as its source: two UTF-8 bytes may become three (U+0130 and
    // U+023A do), never more.
    std::size_t at = out.size();
    out.resize(at + piece.size() + piece.size() / 2);
    char* w = out.data() + at;
    std::size_t i = 0;
    while (i < piece.size()) {
        auto byte = static_cast<unsigned char>(piece[i]);
        if (byte < 0x80) {
            *w++ = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            ++i;
            continue;
        }
        std::size_t from = i;
        char32_t c = detail::next_code_point(piece, i);
        char32_t lower = table.map(c);
        if (c == 0x130) {
            // Apart from the final sigma, U+0130 is the one character whose full lowercase differs from its
            // simple one: it keeps its dot as a combining mark.
            w = put_utf8(put_utf8(w, U'i'), 0x307);
        } else if (lower == c) {
            w = std::copy(piece.begin() + static_cast<std::ptrdiff_t>(from),
                          piece.begin() + static_cast<std::ptrdiff_t>(i), w);
        } else {
            w = put_utf8(w, lower);
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
}

std::size_t lowercase_size(std::string_view piece) {
    const LowercaseTable& table = LowercaseTable::get();
    std::size_t size = 0;
    std::size_t i = 0;
    while (i < piece.size()) {
        std::size_t from = i;
        char32_t c = detail::next_code_point(piece, i);
        if (c < 0x80) {
            size += 1;
        } else if (c == 0x130) {
            size += 3;
        } else {
            char32_t lower = table.map(c);
            size += lower == c ? i - from : lower < 0x80 ? 1 : lower < 0x800 ? 2 : lower < 0x10000 ? 3 : 4;
        }
    }
    return size;
}

std::string to_lowercase(std::string_view text) {
    std::string out;
    if (lowercases_piecewise(text)) append_lowercase_piece(out, text);
    else append_contextual_lowercase(out, text);
    return out;
}

const std::array<detail::SpaceStart, 256>& detail::white_space_starts() {
    static const std::array<SpaceStart, 256> starts = [] {
        std::array<SpaceStart, 256> table{};
        UErrorCode status = U_ZERO_ERROR;
        const USet* spaces = u_getBinaryPropertySet(UCHAR_WHITE_SPACE, &status);
        if (U_FAILURE(status)) throw std::runtime_error(std::string("White_Space unavailable: ") + u_errorName(status));
        for (int32_t r = 0; r < uset_getRangeCount(spaces); ++r) {
            UChar32 first = 0;
            UChar32 last = 0;
            uset_getItem(spaces, r, &first, &last, nullptr, 0, &status);
            for (UChar32 c = first; c <= last; ++c) {
                char bytes[4];
                put_utf8(bytes, static_cast<char32_t>(c));
                auto lead = static_cast<unsigned char>(bytes[0]);
                table[lead] = c < 0x80 ? SpaceStart::ascii_space : SpaceStart::maybe;
            }
        }
        return table;
    }();
    return starts;
}

bool detail::has_white_space_property(char32_t c) noexcept { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

bool is_word_character(char32_t c) noexcept {
    auto code = static_cast<UChar32>(c);
    constexpr std::uint32_t categories = U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK;
    return (U_GET_GC_MASK(code) & categories) != 0 || u_hasBinaryProperty(code, UCHAR_ALPHABETIC) ||
           u_hasBinaryProperty(code, UCHAR_JOIN_CONTROL);
}

WordCharacterTable::WordCharacterTable() {
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (is_word_character(c)) bmp_[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
}

const WordCharacterTable& WordCharacterTable::get() {
    static const WordCharacterTable table;
    return table;
}

}  // namespace vexhold::text
