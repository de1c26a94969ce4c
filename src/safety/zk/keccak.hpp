#pragma once
// Keccak-f[1600] and the two SHA-3 sponges the generators need (SHA3-512, SHAKE256).
// The permutation is also the core of the STROBE-128 transcript, which is why it is ours: neither libdecaf nor
// OpenSSL exports the bare permutation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexhold::zk {

inline constexpr std::size_t KECCAK_STATE_BYTES = 200;
using KeccakState = std::array<std::uint8_t, KECCAK_STATE_BYTES>;

// The 24-round permutation over a byte state; lane (x, y) is the little-endian word at byte 8 * (x + 5y).
void keccak_f1600(KeccakState& state);

std::array<std::uint8_t, 64> sha3_512(std::span<const std::uint8_t> data);

// SHAKE256 as an extendable-output reader: absorb everything, then squeeze as many bytes as wanted.
class Shake256 {
public:
    void absorb(std::span<const std::uint8_t> data);
    void squeeze(std::span<std::uint8_t> out);

private:
    static constexpr std::size_t RATE = 136;
    KeccakState state_{};
    std::size_t pos_ = 0;
    bool squeezing_ = false;
};

}  // namespace vexhold::zk
