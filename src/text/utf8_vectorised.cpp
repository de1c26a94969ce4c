// UTF-8 validation a vector block at a time, by Keiser and Lemire's lookup algorithm ("Validating UTF-8 in less
// than one instruction per byte", 2021). Every byte is classified together with the byte before it through three
// 16-entry tables, indexed by the high and the low nibble of the byte before and the high nibble of the byte
// itself. Each entry is the set of errors a pair with that nibble could be, so the AND of the three is the set of
// errors the pair is. A continuation byte after a continuation byte is the one error that context can excuse: it
// is expected exactly where the byte two or three back leads a three- or four-byte sequence. A sequence cut short
// by the end of the text shows as a lead among the last three bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "utf8_validation.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define VEXHOLD_UTF8_AVX2 1
// What follows, up to the dispatch, is compiled for AVX2 and runs only where the processor has it. (The pragma is
// GCC's; built by another compiler, x86-64 takes the scalar validator.)
#pragma GCC push_options
#pragma GCC target("avx2")
#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define VEXHOLD_UTF8_NEON 1
#endif

namespace vexhold::text::utf8::validation {
namespace {

#if defined(VEXHOLD_UTF8_AVX2) || defined(VEXHOLD_UTF8_NEON)

// The errors a pair of bytes (the byte before, the byte itself) can be.
constexpr std::uint8_t TOO_SHORT = 1 << 0;          // a lead followed by ASCII or by another lead
constexpr std::uint8_t TOO_LONG = 1 << 1;           // ASCII followed by a continuation byte
constexpr std::uint8_t OVERLONG_3 = 1 << 2;         // E0 followed by 80..9F
constexpr std::uint8_t TOO_LARGE = 1 << 3;          // F4..FF followed by 90..BF
constexpr std::uint8_t SURROGATE = 1 << 4;          // ED followed by A0..BF
constexpr std::uint8_t OVERLONG_2 = 1 << 5;         // C0 or C1 followed by a continuation byte
constexpr std::uint8_t TOO_LARGE_1000 = 1 << 6;     // F5..FF followed by 80..8F
constexpr std::uint8_t OVERLONG_4 = 1 << 6;         // F0 followed by 80..8F: the same nibbles of the second byte
constexpr std::uint8_t TWO_CONTINUATIONS = 1 << 7;  // excused where a longer sequence goes on
// The errors the low nibble of the byte before has no say in.
constexpr std::uint8_t ANY_LOW = TOO_SHORT | TOO_LONG | TWO_CONTINUATIONS;

constexpr std::uint8_t BY_HIGH_NIBBLE_BEFORE[16] = {
    TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,  // 0___ ASCII
    TWO_CONTINUATIONS, TWO_CONTINUATIONS, TWO_CONTINUATIONS, TWO_CONTINUATIONS,      // 10__ continuation
    TOO_SHORT | OVERLONG_2,                                                          // 1100 C0..CF
    TOO_SHORT,                                                                       // 1101 D0..DF
    TOO_SHORT | OVERLONG_3 | SURROGATE,                                              // 1110 E0..EF
    TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4,                             // 1111 F0..FF
};

constexpr std::uint8_t BY_LOW_NIBBLE_BEFORE[16] = {
    ANY_LOW | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,   // ___0 C0 E0 F0
    ANY_LOW | OVERLONG_2,                             // ___1 C1
    ANY_LOW,                                          // ___2
    ANY_LOW,                                          // ___3
    ANY_LOW | TOO_LARGE,                              // ___4 F4
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000,             // ___5 F5 and up
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000,             //
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000,             //
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000,             //
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000,             //
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000,             //
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000,             //
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000,             //
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000 | SURROGATE, // ___D ED
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000,             //
    ANY_LOW | TOO_LARGE | TOO_LARGE_1000,             //
};

constexpr std::uint8_t BY_HIGH_NIBBLE[16] = {
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,  // 0___ ASCII
    TOO_LONG | OVERLONG_2 | TWO_CONTINUATIONS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,    // 1000 80..8F
    TOO_LONG | OVERLONG_2 | TWO_CONTINUATIONS | OVERLONG_3 | TOO_LARGE,                      // 1001 90..9F
    TOO_LONG | OVERLONG_2 | TWO_CONTINUATIONS | SURROGATE | TOO_LARGE,                       // 1010 A0..AF
    TOO_LONG | OVERLONG_2 | TWO_CONTINUATIONS | SURROGATE | TOO_LARGE,                       // 1011 B0..BF
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,                                              // 11__ lead
};

// The one processor-specific part: a block of bytes and the handful of operations the algorithm takes.
#if defined(VEXHOLD_UTF8_AVX2)
struct Lanes {
    using Block = __m256i;
    static constexpr std::size_t WIDTH = 32;
    static Block load(const unsigned char* bytes) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)); }
    static Block splat(std::uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
    static Block table(const std::uint8_t (&entries)[16]) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
    }
    // The table entry of each byte of `nibbles` (each 0..15), within its own 128-bit half.
    static Block lookup(Block table, Block nibbles) { return _mm256_shuffle_epi8(table, nibbles); }
    static Block high_nibbles(Block v) { return _mm256_and_si256(_mm256_srli_epi16(v, 4), splat(0x0F)); }
    static Block low_nibbles(Block v) { return _mm256_and_si256(v, splat(0x0F)); }
    // Each byte's `n`th predecessor, the first `n` taken from the end of `before`.
    template <int n>
    static Block shifted_in(Block before, Block current) {
        return _mm256_alignr_epi8(current, _mm256_permute2x128_si256(before, current, 0x21), 16 - n);
    }
    static Block saturating_minus(Block a, Block b) { return _mm256_subs_epu8(a, b); }
    static Block both(Block a, Block b) { return _mm256_and_si256(a, b); }
    static Block either(Block a, Block b) { return _mm256_or_si256(a, b); }
    static Block differ(Block a, Block b) { return _mm256_xor_si256(a, b); }
    static bool any(Block v) { return _mm256_testz_si256(v, v) == 0; }
    static bool all_ascii(Block v) { return _mm256_movemask_epi8(v) == 0; }
};
#else
struct Lanes {
    using Block = uint8x16_t;
    static constexpr std::size_t WIDTH = 16;
    static Block load(const unsigned char* bytes) { return vld1q_u8(bytes); }
    static Block splat(std::uint8_t byte) { return vdupq_n_u8(byte); }
    static Block table(const std::uint8_t (&entries)[16]) { return vld1q_u8(entries); }
    static Block lookup(Block table, Block nibbles) { return vqtbl1q_u8(table, nibbles); }
    static Block high_nibbles(Block v) { return vshrq_n_u8(v, 4); }
    static Block low_nibbles(Block v) { return vandq_u8(v, splat(0x0F)); }
    template <int n>
    static Block shifted_in(Block before, Block current) {
        return vextq_u8(before, current, 16 - n);
    }
    static Block saturating_minus(Block a, Block b) { return vqsubq_u8(a, b); }
    static Block both(Block a, Block b) { return vandq_u8(a, b); }
    static Block either(Block a, Block b) { return vorrq_u8(a, b); }
    static Block differ(Block a, Block b) { return veorq_u8(a, b); }
    static bool any(Block v) { return vmaxvq_u8(v) != 0; }
    static bool all_ascii(Block v) { return vmaxvq_u8(v) < 0x80; }
};
#endif

using Block = Lanes::Block;

// The largest byte that needs no further byte at each place of a block: a lead in the last three places whose
// sequence is longer than the bytes left in the block goes on into the next block.
struct LastPlaceLimits {
    std::uint8_t bytes[Lanes::WIDTH];
    constexpr LastPlaceLimits() : bytes{} {
        for (std::uint8_t& b : bytes) b = 0xFF;
        bytes[Lanes::WIDTH - 3] = 0xF0 - 1;
        bytes[Lanes::WIDTH - 2] = 0xE0 - 1;
        bytes[Lanes::WIDTH - 1] = 0xC0 - 1;
    }
};
constexpr LastPlaceLimits LAST_PLACE_LIMITS;

class BlockValidator {
public:
    // Written out, as an implicit constructor would not be compiled for the vector target.
    BlockValidator()
        : by_high_before_(Lanes::table(BY_HIGH_NIBBLE_BEFORE)), by_low_before_(Lanes::table(BY_LOW_NIBBLE_BEFORE)),
          by_high_(Lanes::table(BY_HIGH_NIBBLE)), last_place_limits_(Lanes::load(LAST_PLACE_LIMITS.bytes)),
          previous_(Lanes::splat(0)), errors_(Lanes::splat(0)), open_(Lanes::splat(0)) {}

    void check(Block input) {
        if (Lanes::all_ascii(input)) {
            // ASCII cannot continue a sequence the block before left open.
            errors_ = Lanes::either(errors_, open_);
        } else {
            const Block before = Lanes::shifted_in<1>(previous_, input);
            const Block pair_errors =
                Lanes::both(Lanes::both(Lanes::lookup(by_high_before_, Lanes::high_nibbles(before)),
                                        Lanes::lookup(by_low_before_, Lanes::low_nibbles(before))),
                            Lanes::lookup(by_high_, Lanes::high_nibbles(input)));
            // High bit set where the byte two back is E0 or above, or the byte three back F0 or above.
            const Block third = Lanes::saturating_minus(Lanes::shifted_in<2>(previous_, input), Lanes::splat(0xE0 - 0x80));
            const Block fourth = Lanes::saturating_minus(Lanes::shifted_in<3>(previous_, input), Lanes::splat(0xF0 - 0x80));
            const Block must_continue = Lanes::both(Lanes::either(third, fourth), Lanes::splat(TWO_CONTINUATIONS));
            errors_ = Lanes::either(errors_, Lanes::differ(pair_errors, must_continue));
            open_ = Lanes::saturating_minus(input, last_place_limits_);
        }
        previous_ = input;
    }

    bool valid() const { return !Lanes::any(Lanes::either(errors_, open_)); }

private:
    const Block by_high_before_, by_low_before_, by_high_, last_place_limits_;
    Block previous_;  // the text starts as if after ASCII
    Block errors_;
    Block open_;  // non-zero where the last block ends inside a sequence
};

bool valid_blocks(const unsigned char* bytes, std::size_t size) noexcept {
    BlockValidator validator;
    std::size_t i = 0;
    for (; i + Lanes::WIDTH <= size; i += Lanes::WIDTH) validator.check(Lanes::load(bytes + i));
    if (i < size) {
        // The rest padded with ASCII, which ends any sequence still open inside the block.
        unsigned char rest[Lanes::WIDTH] = {};
        std::memcpy(rest, bytes + i, size - i);
        validator.check(Lanes::load(rest));
    }
    return validator.valid();
}

#endif

}  // namespace

#if defined(VEXHOLD_UTF8_AVX2)
#pragma GCC pop_options
#endif

bool vectorised(std::string_view text) noexcept {
    [[maybe_unused]] const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
#if defined(VEXHOLD_UTF8_AVX2)
    static const bool has_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has_avx2 ? valid_blocks(bytes, text.size()) : scalar(text);
#elif defined(VEXHOLD_UTF8_NEON)
    return valid_blocks(bytes, text.size());
#else
    return scalar(text);
#endif
}

}  // namespace vexhold::text::utf8::validation
