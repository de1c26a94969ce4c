#pragma once
// Tests on eight bytes of text at once, one lane per byte of a 64-bit number, so that scanning loops take a
// branch per eight bytes instead of one per byte. A mask has the high bit of each lane set where that byte passes.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexhold::text::lanes {

inline constexpr std::uint64_t ONES = 0x0101010101010101ull;
inline constexpr std::uint64_t HIGHS = 0x8080808080808080ull;

// Eight bytes from `bytes`, the first in the lowest lane.
inline std::uint64_t load(const char* bytes) noexcept {
    std::uint64_t v;
    std::memcpy(&v, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// Four bytes into the lowest four lanes.
inline std::uint64_t load_four(const char* bytes) noexcept {
    std::uint32_t v;
    std::memcpy(&v, bytes, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

// Lanes of ASCII bytes (below 0x80): high bit clear.
constexpr std::uint64_t ascii(std::uint64_t v) noexcept { return ~v & HIGHS; }

// Lanes of bytes beyond ASCII (0x80 and above): parts of characters beyond ASCII.
constexpr std::uint64_t beyond_ascii(std::uint64_t v) noexcept { return v & HIGHS; }

// Lanes whose low seven bits lie in [lo, hi], for ASCII bounds: exactly the ASCII bytes in that range once masked
// with ascii(v). Reducing each lane to seven bits first keeps every addition from carrying into the next lane.
constexpr std::uint64_t in_range_of_seven_bits(std::uint64_t v, unsigned lo, unsigned hi) noexcept {
    const std::uint64_t seven = v & ~HIGHS;
    return (seven + (0x80 - lo) * ONES) & ~(seven + (0x7F - hi) * ONES) & HIGHS;
}

// Lanes equal to `byte` (an ASCII value).
constexpr std::uint64_t equal_to(std::uint64_t v, unsigned byte) noexcept {
    const std::uint64_t x = v ^ (byte * ONES);
    return ~(((x & ~HIGHS) + ~HIGHS) | x) & HIGHS;
}

// How many lanes come before the first one marked in `mask` (8 when none is).
constexpr std::size_t lanes_before(std::uint64_t mask) noexcept {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

// The high bits of the first `count` lanes (count <= 8).
constexpr std::uint64_t first_lanes(std::size_t count) noexcept {
    return count >= 8 ? HIGHS : HIGHS & ((std::uint64_t{1} << (8 * count)) - 1);
}

}  // namespace vexhold::text::lanes
