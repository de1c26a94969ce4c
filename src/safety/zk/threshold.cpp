/*
 * Builds and checks threshold proofs on top of the single-value range proof. The prover commits
 * each value under a fresh random blinding, sums the blindings, and range-proves sum - threshold
 * with that summed blinding. Because Pedersen commitments add, the range proof's commitment equals
 * the sum of the per-value commitments minus threshold*B. The prover checks this equality, and the
 * verifier recomputes the same point from the published commitments. Both sides open the
 * transcript with the same label and context message, so a proof made under one context fails
 * under another.
 */
#include "safety/zk/threshold.hpp"

#include <optional>
#include <string>

#include "safety/zk/entropy.hpp"
#include "safety/zk/generators.hpp"
#include "safety/zk/merlin.hpp"
#include "safety/zk/range_proof.hpp"
#include "safety/zk/ristretto.hpp"
#include "safety/zk/scalar.hpp"
#include "types/error.hpp"

namespace vexhold::zk {
namespace {

constexpr const char* BITS_MESSAGE = "bits must be one of 8, 16, 32, 64";

// Prover and verifier share this, so both absorb the label and then the context before the range
// proof's own messages.
Transcript threshold_transcript(std::span<const std::uint8_t> context) {
    Transcript transcript(TRANSCRIPT_LABEL);
    transcript.append_message("context", context);
    return transcript;
}

// Blinding factors of one proving call, wiped when it ends.
struct Blindings {
    std::vector<Scalar> each;
    Scalar sum;
    ~Blindings() {
        wipe(each);
        sum.wipe();
    }
};

}  // namespace

ThresholdProof prove_threshold(std::span<const std::uint64_t> values, std::uint64_t threshold, std::uint64_t bits,
                               std::span<const std::uint8_t> context) {
    if (!is_supported_bit_width(bits)) throw InvalidArgument(BITS_MESSAGE);
    if (values.empty()) throw InvalidArgument("values must be non-empty");
    const Generators& gens = generators();

    // Every value is blinded and committed before the sum is judged, so a refused statement draws the same
    // entropy as an accepted one.
    Blindings blindings;
    blindings.each.reserve(values.size());
    std::vector<Point> commitments;
    commitments.reserve(values.size());
    std::uint64_t sum = 0;
    bool overflow = false;
    for (std::uint64_t v : values) {
        // emplace_back returns a reference to the stored element, so the blinding used in the
        // commitment is the one later wiped.
        const Scalar& r = blindings.each.emplace_back(random_scalar());
        commitments.push_back(gens.commit(Scalar::from_u64(v), r));
        // Unsigned wrap-around reveals overflow: sum = 2^64 - 1 and v = 2 give sum + v = 1 < sum.
        // The flag is only tested after the loop, so every value is still committed.
        overflow |= (sum + v) < sum;
        sum += v;
    }
    if (overflow) throw InvalidArgument("aggregate exceeds u64");
    if (sum < threshold) throw InvalidArgument("threshold not met: aggregate < threshold");
    const std::uint64_t difference = sum - threshold;
    // bits = 64 skips the test, since the shift by 64 would be undefined and every u64 difference
    // fits. With bits = 8, a difference of 256 is refused.
    if (bits < 64 && difference >= (std::uint64_t{1} << bits)) throw InvalidArgument("difference exceeds 2^bits");

    // Summing mod l gives the blinding of the aggregate: the sum of r_i*B_blinding equals (sum
    // r_i)*B_blinding.
    for (const Scalar& r : blindings.each) blindings.sum += r;
    Transcript transcript = threshold_transcript(context);
    std::optional<ProvenRange> proven;
    try {
        proven = prove_range(transcript, difference, blindings.sum, bits);
    } catch (const ProvingError& error) {
        throw InvalidArgument(std::string("prove failed: ") + error.what());
    }

    Point aggregate;
    for (const Point& c : commitments) aggregate += c;
    // Subtracting threshold*B turns the commitment to the sum into one to sum - threshold under
    // the same blinding. For example, values 5 and 7 with threshold 10 leave a commitment to 2.
    aggregate -= Scalar::from_u64(threshold) * gens.B;
    // Confirms that the range proof was made for exactly the point a verifier will rebuild from
    // the published commitments.
    if (aggregate.compress() != proven->commitment) throw InvalidArgument("internal commitment mismatch");

    ThresholdProof out;
    out.proof = proven->proof.to_bytes();
    out.commitments.reserve(commitments.size());
    for (const Point& c : commitments) {
        const CompressedPoint bytes = c.compress();
        out.commitments.emplace_back(bytes.begin(), bytes.end());
    }
    return out;
}

bool verify_threshold(std::span<const std::uint8_t> proof, const std::vector<std::vector<std::uint8_t>>& commitments,
                      std::uint64_t threshold, std::uint64_t bits, std::span<const std::uint8_t> context) {
    if (!is_supported_bit_width(bits)) throw InvalidArgument(BITS_MESSAGE);
    if (commitments.empty()) return false;
    const std::optional<RangeProof> parsed = RangeProof::from_bytes(proof);
    if (!parsed) return false;
    const Generators& gens = generators();

    Point aggregate;
    for (const std::vector<std::uint8_t>& bytes : commitments) {
        const std::optional<Point> c = Point::decompress(bytes);
        // A single undecodable commitment fails the whole proof rather than being skipped.
        if (!c) return false;
        aggregate += *c;
    }
    aggregate -= Scalar::from_u64(threshold) * gens.B;

    Transcript transcript = threshold_transcript(context);
    return verify_range_proof(*parsed, transcript, aggregate.compress(), bits);
}

}  // namespace vexhold::zk
