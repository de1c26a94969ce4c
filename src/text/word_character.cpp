/*
 * Reads the word character's properties from ICU and builds the lookup table from them. The ranges
 * of each property are gathered into one list and sorted. Below U+10000 each member becomes one
 * bit, and above it overlapping or touching ranges are merged into a sorted list. The table is
 * built once, on the first get(), so contains() never goes back to ICU.
 */
#include "word_character.hpp"

#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>

#include "types/error.hpp"

namespace vexhold::text {

std::vector<std::pair<char32_t, char32_t>> word_character_part(std::string_view property) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set;
    set.applyPropertyAlias(icu::UnicodeString::fromUTF8(property), icu::UnicodeString(), status);
    // A failed lookup throws instead of returning an empty part, so a property ICU lacks cannot
    // quietly leave \w with fewer members.
    if (U_FAILURE(status)) throw InternalFault("word character property " + std::string(property) + " unavailable");
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (int32_t r = 0; r < set.getRangeCount(); ++r) {
        ranges.emplace_back(static_cast<char32_t>(set.getRangeStart(r)), static_cast<char32_t>(set.getRangeEnd(r)));
    }
    return ranges;
}

WordCharacterTable::WordCharacterTable() {
    std::vector<std::pair<char32_t, char32_t>> members;
    for (std::string_view name : WORD_CHARACTER_PROPERTIES) {
        const std::vector<std::pair<char32_t, char32_t>> part = word_character_part(name);
        members.insert(members.end(), part.begin(), part.end());
    }
    // Sorting by first code point means ranges beyond the BMP arrive in ascending order, so
    // merging only has to compare with the last range kept.
    std::sort(members.begin(), members.end());
    for (auto [first, last] : members) {
        // Each BMP member sets one bit: code point c is bit c & 63 of word c >> 6. For example,
        // U+00E9 is bit 41 of word 3.
        for (char32_t c = first; c <= std::min<char32_t>(last, 0xFFFF); ++c) {
            bmp_[c >> 6] |= std::uint64_t{1} << (c & 63);
        }
        if (last <= 0xFFFF) continue;
        // A range that straddles U+FFFF keeps only its part from U+10000 on here, because the loop
        // above already set the bits below.
        first = std::max<char32_t>(first, 0x10000);
        // The parts overlap (a mark may be Alphabetic too): ranges that meet are merged.
        if (!beyond_bmp_.empty() && first <= beyond_bmp_.back().second + 1) {
            beyond_bmp_.back().second = std::max(beyond_bmp_.back().second, last);
        } else {
            beyond_bmp_.emplace_back(first, last);
        }
    }
}

const WordCharacterTable& WordCharacterTable::get() {
    static const WordCharacterTable table;
    return table;
}

bool WordCharacterTable::contains_beyond_basic_plane(char32_t c) const noexcept {
    auto after = std::upper_bound(beyond_bmp_.begin(), beyond_bmp_.end(), c,
                                  [](char32_t value, const auto& range) { return value < range.first; });
    // upper_bound finds the first range that starts after c, so c is a member only if the range
    // just before that one reaches up to c.
    return after != beyond_bmp_.begin() && c <= std::prev(after)->second;
}

}  // namespace vexhold::text
