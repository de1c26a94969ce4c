#include "tokenizer.hpp"

#include <unicode/uchar.h>

#include <bitset>

namespace vexhold::retrieval {
namespace {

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

bool is_term_character(char32_t c) noexcept {
    if (c < 0x10000) return basic_plane_terms().test(c);
    return icu_term_character(static_cast<UChar32>(c));
}

}  // namespace vexhold::retrieval
