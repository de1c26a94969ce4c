#pragma once
// Zero-knowledge proof that a sum of private u64 values reaches a public threshold.
//
// Each value gets its own Pedersen commitment C_i = v_i*B + r_i*B_blinding. One range proof shows that
// sum - threshold lies in [0, 2^bits) for the aggregate C = sum C_i - threshold*B, which a verifier rebuilds
// from the published commitments alone (so their order does not matter).
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vexhold::zk {

// Domain separation of every threshold proof transcript; the caller's context follows as message "context".
inline constexpr std::string_view TRANSCRIPT_LABEL = "tessarin-ai/zk-attestation/bulletproof/v1";

struct ThresholdProof {
    std::vector<std::uint8_t> proof;                     // 480, 544, 608 or 672 bytes
    std::vector<std::vector<std::uint8_t>> commitments;  // one 32-byte encoding per value, in input order
};

// Throws vexhold::InvalidArgument for a refused statement or parameter (messages in check order: bit width,
// empty values, u64 overflow of the sum, threshold not met, difference too wide for `bits`), and
// vexhold::InternalFault if the operating system's entropy source fails.
ThresholdProof prove_threshold(std::span<const std::uint64_t> values, std::uint64_t threshold, std::uint64_t bits,
                               std::span<const std::uint8_t> context);

// True only for a proof that the committed values sum to at least `threshold`. Throws vexhold::InvalidArgument
// for an unsupported `bits` and nothing else for bad input: malformed proofs or commitments give false.
bool verify_threshold(std::span<const std::uint8_t> proof, const std::vector<std::vector<std::uint8_t>>& commitments,
                      std::uint64_t threshold, std::uint64_t bits, std::span<const std::uint8_t> context);

}  // namespace vexhold::zk
