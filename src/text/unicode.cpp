#include "unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "types/error.hpp"

namespace vexhold::text {
namespace {

// The simple lowercase of every code point of the Basic Multilingual Plane, read from ICU once. Outside the
// plane ICU is asked each time; such characters are rare.
class LowercaseTable {
public:
    static const LowercaseTable& get() {
        static const LowercaseTable table;
        return table;
    }
    char32_t map(char32_t c) const noexcept {
        if (c < 0x10000 && bmp_[c] != OUTSIDE_PLANE) return bmp_[c];
        return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    }

private:
    static constexpr char16_t OUTSIDE_PLANE = 0xFFFF;
    LowercaseTable() {
        for (char32_t c = 0; c < 0x10000; ++c) {
            auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
            bmp_[c] = lower < 0x10000 ? static_cast<char16_t>(lower) : OUTSIDE_PLANE;
        }
    }
    std::array<char16_t, 0x10000> bmp_{};
};

// The characters the final-sigma rule looks through (apostrophes, points, marks) and the ones it looks for. A
// character that is both counts as case-ignorable, as in ICU's own mapping.
bool is_case_ignorable(char32_t c) noexcept { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE); }
bool is_cased(char32_t c) noexcept { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED); }

// Whether the capital sigma at text[start, end) ends a word, and so lowercases to the final form: a cased letter
// comes before it and none after it, case-ignorable characters in between not counting. The scans stop at the
// first other character, and a sigma is cased itself, so the scans of a text's sigmas never overlap much.
bool is_final_sigma(std::string_view text, std::size_t start, std::size_t end) noexcept {
    bool after_cased = false;
    for (std::size_t i = start; i > 0;) {
        char32_t c = utf8::decode_backward(text, i);
        if (is_case_ignorable(c)) continue;
        after_cased = is_cased(c);
        break;
    }
    if (!after_cased) return false;
    for (std::size_t i = end; i < text.size();) {
        char32_t c = utf8::decode(text, i);
        if (is_case_ignorable(c)) continue;
        return !is_cased(c);
    }
    return true;
}

bool icu_term_character(UChar32 c) noexcept {
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// Almost every character of real text lies in the Basic Multilingual Plane; one bit per code point (8 KiB)
// answers those without a property lookup.
const std::bitset<0x10000>& basic_plane_terms() {
    static const std::bitset<0x10000> table = [] {
        std::bitset<0x10000> bits;
        for (UChar32 c = 0; c < 0x10000; ++c) bits.set(static_cast<std::size_t>(c), icu_term_character(c));
        return bits;
    }();
    return table;
}

}  // namespace

char* write_lowercase(char* out, std::string_view text, std::size_t from, std::size_t size) {
    const LowercaseTable& table = LowercaseTable::get();
    const std::size_t to = from + size;
    char* w = out;
    std::size_t i = from;
    while (i < to) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            *w++ = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            ++i;
            continue;
        }
        std::size_t start = i;
        char32_t c = utf8::decode(text, i);
        char32_t lower = table.map(c);
        if (c == 0x130) {
            // Besides the capital sigma, U+0130 is the one character whose full lowercase differs from its
            // simple one: it keeps its dot as a combining mark.
            w = utf8::encode(utf8::encode(w, U'i'), 0x307);
        } else if (c == 0x3A3 && is_final_sigma(text, start, i)) {
            w = utf8::encode(w, 0x3C2);
        } else if (lower == c) {
            w = std::copy(text.begin() + static_cast<std::ptrdiff_t>(start),
                          text.begin() + static_cast<std::ptrdiff_t>(i), w);
        } else {
            w = utf8::encode(w, lower);
        }
    }
    return w;
}

void append_lowercase(std::string& out, std::string_view text) {
    std::size_t at = out.size();
    out.resize(at + most_lowercase_bytes(text.size()));
    char* end = write_lowercase(out.data() + at, text, 0, text.size());
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string to_lowercase(std::string_view text) {
    std::string out;
    append_lowercase(out, text);
    return out;
}

const std::array<detail::SpaceStart, 256>& detail::white_space_starts() {
    static const std::array<SpaceStart, 256> starts = [] {
        std::array<SpaceStart, 256> table{};
        UErrorCode status = U_ZERO_ERROR;
        const USet* spaces = u_getBinaryPropertySet(UCHAR_WHITE_SPACE, &status);
        if (U_FAILURE(status)) throw InternalFault(std::string("White_Space unavailable: ") + u_errorName(status));
        for (int32_t r = 0; r < uset_getRangeCount(spaces); ++r) {
            UChar32 first = 0;
            UChar32 last = 0;
            uset_getItem(spaces, r, &first, &last, nullptr, 0, &status);
            for (UChar32 c = first; c <= last; ++c) {
                char bytes[4];
                utf8::encode(bytes, static_cast<char32_t>(c));
                auto lead = static_cast<unsigned char>(bytes[0]);
                table[lead] = c < 0x80 ? SpaceStart::ascii_space : SpaceStart::maybe;
            }
        }
        return table;
    }();
    return starts;
}

bool detail::has_white_space_property(char32_t c) noexcept { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

bool is_term_character(char32_t c) noexcept {
    if (c < 0x10000) return basic_plane_terms().test(c);
    return icu_term_character(static_cast<UChar32>(c));
}

std::string_view trim_white_space(std::string_view text) noexcept {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!is_white_space(utf8::decode(text, next))) break;
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t lead = end;
        if (!is_white_space(utf8::decode_backward(text, lead))) break;
        end = lead;
    }
    return text.substr(start, end - start);
}

}  // namespace vexhold::text
