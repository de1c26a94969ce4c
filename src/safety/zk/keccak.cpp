/*
 * Implements the Keccak-f[1600] permutation over a 200-byte state, plus two sponges on top of it:
 * fixed-length SHA3-512 and the SHAKE256 extendable output. Each permutation call loads the bytes
 * as 25 little-endian lanes, runs the rounds, and stores the lanes back. Shake256 keeps its state,
 * position and phase between calls. All absorbing must come before the first squeeze, which pads
 * once and switches the sponge to output.
 */
#include "safety/zk/keccak.hpp"

#include <bit>

namespace vexhold::zk {
namespace {

constexpr std::array<std::uint64_t, 24> ROUND_CONSTANTS = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
    0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// Rotation offsets and the pi lane order, walked along the rho-pi cycle that starts at lane 1.
constexpr std::array<int, 24> RHO_OFFSETS = {1,  3,  6,  10, 15, 21, 28, 36, 45, 55, 2,  14,
                                      27, 41, 56, 8,  25, 43, 62, 18, 39, 61, 20, 44};
constexpr std::array<int, 24> PI_LANES = {10, 7,  11, 17, 18, 3, 5,  16, 8,  21, 24, 4,
                                     15, 23, 19, 13, 12, 2, 20, 14, 22, 9,  6,  1};

std::uint64_t load_le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void store_le64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void permute_lanes(std::array<std::uint64_t, 25>& a) {
    // One round per constant. Theta folds column parities into every lane, rho and pi rotate and
    // move lanes, chi mixes each row nonlinearly, and iota adds the round constant to lane 0.
    for (std::uint64_t rc : ROUND_CONSTANTS) {
        std::array<std::uint64_t, 5> c{};
        for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; ++x) {
            const std::uint64_t d = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
            for (int y = 0; y < 25; y += 5) a[y + x] ^= d;
        }
        // Rho and pi run as one cycle: each step moves the carried lane, rotated, into the next
        // position of the cycle and picks up the lane it displaces.
        std::uint64_t carried = a[1];
        for (int i = 0; i < 24; ++i) {
            const std::uint64_t next = a[PI_LANES[i]];
            a[PI_LANES[i]] = std::rotl(carried, RHO_OFFSETS[i]);
            carried = next;
        }
        for (int y = 0; y < 25; y += 5) {
            std::array<std::uint64_t, 5> row{};
            for (int x = 0; x < 5; ++x) row[x] = a[y + x];
            // Reads from the saved copy of the row, since the row's lanes are overwritten in turn.
            for (int x = 0; x < 5; ++x) a[y + x] = row[x] ^ (~row[(x + 1) % 5] & row[(x + 2) % 5]);
        }
        a[0] ^= rc;
    }
}

}  // namespace

void keccak_f1600(KeccakState& state) {
    std::array<std::uint64_t, 25> lanes{};
    for (int i = 0; i < 25; ++i) lanes[i] = load_le64(state.data() + 8 * i);
    permute_lanes(lanes);
    for (int i = 0; i < 25; ++i) store_le64(state.data() + 8 * i, lanes[i]);
}

std::array<std::uint8_t, 64> sha3_512(std::span<const std::uint8_t> data) {
    // Rate in bytes: 200 minus twice the 64-byte output.
    constexpr std::size_t rate = 72;
    KeccakState state{};
    std::size_t pos = 0;
    for (std::uint8_t byte : data) {
        state[pos++] ^= byte;
        if (pos == rate) {
            keccak_f1600(state);
            pos = 0;
        }
    }
    // SHA-3 domain bits 01, then the first and last bits of pad10*1.
    state[pos] ^= 0x06;
    // When the message leaves pos at rate - 1, both padding bytes land on one byte, which becomes
    // 0x86; an empty message pads byte 0 and byte 71.
    state[rate - 1] ^= 0x80;
    keccak_f1600(state);
    std::array<std::uint8_t, 64> digest{};
    // The 64-byte output fits within one rate block, so no further permutation is needed.
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = state[i];
    return digest;
}

void Shake256::absorb(std::span<const std::uint8_t> data) {
    for (std::uint8_t byte : data) {
        state_[pos_++] ^= byte;
        if (pos_ == RATE) {
            keccak_f1600(state_);
            pos_ = 0;
        }
    }
}

void Shake256::squeeze(std::span<std::uint8_t> out) {
    if (!squeezing_) {
        // SHAKE domain bits 1111, then pad10*1.
        state_[pos_] ^= 0x1f;
        state_[RATE - 1] ^= 0x80;
        keccak_f1600(state_);
        pos_ = 0;
        squeezing_ = true;
    }
    for (std::uint8_t& byte : out) {
        // Permutes only when another byte is needed, so a squeeze that ends exactly at a block
        // boundary leaves the next permutation to the following call.
        if (pos_ == RATE) {
            keccak_f1600(state_);
            pos_ = 0;
        }
        byte = state_[pos_++];
    }
}

}  // namespace vexhold::zk
