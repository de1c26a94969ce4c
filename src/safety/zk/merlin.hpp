#pragma once
// Merlin v1.0 transcripts over STROBE-128: the Fiat-Shamir channel shared by prover and verifier.
// Only the operations the range proofs use are here (AD, meta-AD and PRF); the transcript RNG is not, because
// every random scalar of the proofs comes straight from the operating system.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "safety/zk/keccak.hpp"

namespace vexhold::zk {

class Strobe128 {
public:
    explicit Strobe128(std::span<const std::uint8_t> protocol_label);

    void meta_ad(std::span<const std::uint8_t> data, bool more);
    void ad(std::span<const std::uint8_t> data, bool more);
    void prf(std::span<std::uint8_t> out, bool more);

private:
    static constexpr std::uint8_t RATE = 166;

    void begin_op(std::uint8_t flags, bool more);
    void absorb(std::span<const std::uint8_t> data);
    void squeeze(std::span<std::uint8_t> out);
    void run_f();

    KeccakState state_{};
    std::uint8_t pos_ = 0;
    std::uint8_t pos_begin_ = 0;
};

class Transcript {
public:
    explicit Transcript(std::string_view label);

    void append_message(std::string_view label, std::span<const std::uint8_t> message);
    void append_u64(std::string_view label, std::uint64_t value);
    void challenge_bytes(std::string_view label, std::span<std::uint8_t> out);

private:
    Strobe128 strobe_;
};

}  // namespace vexhold::zk
