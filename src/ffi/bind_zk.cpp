/*
 * Binds the threshold range proof as one prove function and one verify function. prove unpacks the
 * proof record into a (proof, commitments) pair of byte strings, so the host receives plain bytes.
 * verify forwards its arguments unchanged. Both take context as ffi::BytesOnly, and verification
 * needs the same context, threshold and bits that the proof was made with.
 */
#include "bindings.hpp"
#include "safety/zk/threshold.hpp"

namespace vexhold::bindings {
namespace {

using ByteStrings = std::vector<ffi::ByteString>;

std::tuple<ffi::ByteString, ByteStrings> prove(std::span<const std::uint64_t> values, std::uint64_t threshold,
                                               std::uint64_t bits, ffi::BytesOnly context) {
    // The two buffers in the proof record are moved into the returned tuple rather than copied.
    zk::ThresholdProof proof = zk::prove_threshold(values, threshold, bits, context);
    return {std::move(proof.proof), std::move(proof.commitments)};
}

bool verify(ffi::BytesOnly proof_bytes, const ByteStrings& commitments, std::uint64_t threshold, std::uint64_t bits,
            ffi::BytesOnly context) {
    // Commitments arrive as a vector of byte strings converted from the host sequence, one per
    // proved value in input order.
    return zk::verify_threshold(proof_bytes, commitments, threshold, bits, context);
}

constexpr const char* PROVE_DOC =
    "Prove `Σ values ≥ threshold` in zero knowledge.\n\n"
    "Each value is committed separately with a fresh blinding factor; one range proof shows that\n"
    "`sum(values) - threshold` lies in [0, 2^bits). Returns `(proof_bytes, commitments)`: the proof\n"
    "(32 × (9 + 2·log2 bits) bytes) and one 32-byte commitment per value, in input order.\n\n"
    "Raises ValueError when the threshold is not met, when the difference does not fit in `bits`,\n"
    "or on bad parameters (`bits` not one of 8, 16, 32, 64; empty `values`; a sum beyond 2^64 - 1).";

constexpr const char* VERIFY_DOC =
    "Verify a threshold proof against the per-value commitments, the threshold, `bits` and `context`.\n\n"
    "Returns True only when the proof shows that the committed values sum to at least `threshold`.\n"
    "Returns False on any malformed input or failed check (wrong length, non-canonical scalars,\n"
    "invalid commitments, another threshold, context or width); it never raises on cryptographic\n"
    "failure. Raises ValueError only when `bits` is not one of 8, 16, 32, 64.";

}  // namespace

void define_zk(ffi::Definitions& d) {
    using ffi::arg;
    d.function<prove>("rust_bulletproof_prove_threshold",
                      {arg("values"), arg("threshold"), arg("bits"), arg("context")}, PROVE_DOC);
    d.function<verify>("rust_bulletproof_verify_threshold",
                       {arg("proof_bytes"), arg("commitments"), arg("threshold"), arg("bits"), arg("context")},
                       VERIFY_DOC);
}

}  // namespace vexhold::bindings
