#pragma once
// Single-value Bulletproofs range proofs over ristretto255 with Merlin transcripts, in the byte format of the
// reference Bulletproofs library, so that proofs interoperate in both directions.
//
// Wire layout (every element 32 bytes): A, S, T_1, T_2, t_x, t_x_blinding, e_blinding, then one (L, R) pair per
// inner-product round in creation order, then a, b. Total 32 * (9 + 2 * lg bits): 480, 544, 608, 672 bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "safety/zk/merlin.hpp"
#include "safety/zk/ristretto.hpp"
#include "safety/zk/scalar.hpp"

namespace vexhold::zk {

// Widths the proofs support.
bool is_supported_bit_width(std::uint64_t bits);

struct RangeProof {
    CompressedPoint A;
    CompressedPoint S;
    CompressedPoint T_1;
    CompressedPoint T_2;
    Scalar t_x;
    Scalar t_x_blinding;
    Scalar e_blinding;
    std::vector<CompressedPoint> L;  // one per inner-product round, first round first
    std::vector<CompressedPoint> R;
    Scalar a;
    Scalar b;

    std::vector<std::uint8_t> to_bytes() const;
    // Structural parse only: lengths and canonical scalars. Points stay compressed until verification, so a
    // parsed proof may still hold invalid encodings; verify_range_proof refuses those.
    static std::optional<RangeProof> from_bytes(std::span<const std::uint8_t> bytes);
};

// The prover could not finish; what() is the reference library's debug name of the error
// (for example "ProvingError(MaliciousDealer)" when the challenge x came out zero).
struct ProvingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ProvenRange {
    RangeProof proof;
    CompressedPoint commitment;  // V = value*B + blinding*B_blinding
};

// Proves 0 <= value < 2^bits for V = value*B + blinding*B_blinding, continuing `transcript`.
// `bits` must be one of 8, 16, 32, 64. A value outside the range yields a proof that does not verify.
ProvenRange prove_range(Transcript& transcript, std::uint64_t value, const Scalar& blinding, std::uint64_t bits);

// Checks `proof` against the commitment `V`, continuing `transcript` exactly as the prover did. Every failure,
// including an unsupported width, a round count that does not match `bits` and undecodable points, is false.
bool verify_range_proof(const RangeProof& proof, Transcript& transcript, const CompressedPoint& V,
                        std::uint64_t bits);

}  // namespace vexhold::zk
