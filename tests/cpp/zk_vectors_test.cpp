// Range proofs and their building blocks against published vectors and independent references, then the
// threshold proofs end to end. Exits non-zero when any check fails.
#include <openssl/evp.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "safety/zk/entropy.hpp"
#include "safety/zk/generators.hpp"
#include "safety/zk/keccak.hpp"
#include "safety/zk/merlin.hpp"
#include "safety/zk/msm.hpp"
#include "safety/zk/range_proof.hpp"
#include "safety/zk/ristretto.hpp"
#include "safety/zk/scalar.hpp"
#include "safety/zk/threshold.hpp"
#include "types/error.hpp"

namespace {

using namespace vexhold::zk;
using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

using vexhold::testing::check;

// Reads two hex digits per byte with std::stoi in base 16, so "0aff" gives {0x0a, 0xff}; an odd
// trailing digit is dropped because the size is hex.size() / 2, and a non-hex pair throws from
// std::stoi.
Bytes from_hex(std::string_view hex) {
    Bytes out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    return out;
}

// Writes each byte high nibble first in lowercase, so 0xa5 becomes "a5"; the expected strings in
// the vector files and in this file are compared with this output as plain text, so their case
// must match.
std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Takes the characters' bytes as they are, with no terminator, for messages and contexts given as
// text.
Bytes ascii(std::string_view text) { return {text.begin(), text.end()}; }

// Fills the point from its first byte; p starts zeroed, so a shorter hex string leaves trailing
// zero bytes.
CompressedPoint point_bytes(std::string_view hex) {
    CompressedPoint p{};
    const Bytes b = from_hex(hex);
    std::copy(b.begin(), b.end(), p.begin());
    return p;
}

// The published vectors kept in tests/data, or those under $VEXHOLD_VECTORS.
std::filesystem::path vectors_dir() {
    // An empty VEXHOLD_VECTORS is treated as unset, so only a non-empty value moves the lookup
    // away from the source tree.
    if (const char* env = std::getenv("VEXHOLD_VECTORS"); env != nullptr && *env != '\0') return env;
    return std::filesystem::path(VEXHOLD_SOURCE_DIR) / "tests" / "data";
}

// A missing file fails the test: the vectors are part of the repository.
std::optional<json> load(const std::filesystem::path& dir, const char* name) {
    // A file that cannot be opened is recorded as a failed check and yields nullopt, so main skips
    // that group's checks instead of stopping; malformed JSON makes json::parse throw, and nothing
    // here catches it.
    std::ifstream in(dir / name);
    check(in.good(), "reference vectors at " + (dir / name).string());
    if (!in.good()) return std::nullopt;
    return json::parse(in);
}

// The message of the InvalidArgument that `call` throws; "" when it returns normally.
std::string refusal(const std::function<void()>& call) {
    // Only InvalidArgument is caught; any other exception leaves this function, so a wrong
    // exception type shows up as an error rather than as a mismatched message.
    try {
        call();
    } catch (const vexhold::InvalidArgument& e) {
        return e.what();
    }
    return "";
}

Bytes openssl_digest(const EVP_MD* md, std::span<const std::uint8_t> data, std::size_t out_len, bool xof) {
    // For XOF digests EVP_DigestFinalXOF squeezes exactly out_len bytes; for fixed digests
    // EVP_DigestFinal_ex writes the digest's own size, so out_len must equal it, which is 64 for
    // SHA3-512 as called below.
    Bytes out(out_len);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), data.size());
    if (xof) {
        EVP_DigestFinalXOF(ctx, out.data(), out.size());
    } else {
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx, out.data(), &len);
    }
    EVP_MD_CTX_free(ctx);
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Keccak sponges: lengths around both rates, where padding and block handling go wrong.

void check_sponges() {
    // 72 bytes is the SHA3-512 rate and 136 the SHAKE256 rate, so 71/72/73 and 135/136/137 put the
    // padding just before, at and just after a block end; 0 checks padding of an empty input and
    // 300 spans several blocks.
    for (std::size_t len : {0, 1, 71, 72, 73, 135, 136, 137, 300}) {
        Bytes data(len);
        // A fixed byte pattern, i * 31 + 7 taken mod 256, so the input is not all equal bytes and
        // a block offset error changes the digest.
        for (std::size_t i = 0; i < len; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
        const auto ours = sha3_512(data);
        check(Bytes(ours.begin(), ours.end()) == openssl_digest(EVP_sha3_512(), data, 64, false),
              "sha3-512 len " + std::to_string(len));
        // Squeezed in uneven pieces that cross the rate boundary.
        Shake256 shake;
        // Absorbing in two halves must equal absorbing at once; for len 0 both halves are empty,
        // for len 1 the first is.
        shake.absorb(std::span(data).first(len / 2));
        shake.absorb(std::span(data).subspan(len / 2));
        Bytes squeezed(300);
        // 100 then 200 bytes: the 300-byte output crosses the 136-byte rate at 136 and 272, both
        // inside the second squeeze.
        shake.squeeze(std::span(squeezed).first(100));
        shake.squeeze(std::span(squeezed).subspan(100));
        check(squeezed == openssl_digest(EVP_shake256(), data, 300, true), "shake256 len " + std::to_string(len));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Merlin transcripts.

void check_merlin(const json& v) {
    const json& simple = v["simple"];
    Transcript t(simple["protocol_label"].get<std::string>());
    // Each step holds the label at index 1 and the message at index 2; index 0 is not read.
    for (const json& step : simple["steps"]) {
        t.append_message(step[1].get<std::string>(), ascii(step[2].get<std::string>()));
    }
    Bytes challenge(simple["challenge_len"].get<std::size_t>());
    t.challenge_bytes(simple["challenge_label"].get<std::string>(), challenge);
    check(to_hex(challenge) == simple["expected_hex"].get<std::string>(), "merlin simple");

    // Long messages and repeated challenges drive the state through many permutations.
    const json& complex = v["complex"];
    Transcript c(complex["protocol_label"].get<std::string>());
    c.append_message("step1", ascii("some data"));
    const Bytes bigdata(1024, 0x63);
    Bytes ch(32);
    // Each of the 32 rounds draws a challenge, then feeds 1024 bytes and that same challenge back
    // in, so the final ch depends on every earlier round; only the last challenge is compared.
    for (int i = 0; i < 32; ++i) {
        c.challenge_bytes("challenge", ch);
        c.append_message("bigdata", bigdata);
        c.append_message("challengedata", ch);
    }
    check(to_hex(ch) == complex["expected_hex"].get<std::string>(), "merlin complex");
}

// ---------------------------------------------------------------------------------------------------------------
// ristretto255 (RFC 9496 appendix A).

void check_ristretto(const json& v) {
    // Starts as a default Point, which has to compress to the first A1 entry; each loop pass then
    // adds the basepoint, so at step k it holds k times the basepoint.
    Point multiple;
    for (std::size_t k = 0; k < v["A1"].size(); ++k) {
        const std::string expected = v["A1"][k].get<std::string>();
        // Each entry is checked three ways: by repeated addition, by scalar multiplication of the
        // basepoint, and by decoding back to the same point.
        check(to_hex(multiple.compress()) == expected, "A1 by addition, k=" + std::to_string(k));
        check(to_hex((Scalar::from_u64(k) * Point::basepoint()).compress()) == expected, "A1 by scalar, k=" + std::to_string(k));
        const auto decoded = Point::decompress(from_hex(expected));
        check(decoded && *decoded == multiple, "A1 decode, k=" + std::to_string(k));
        multiple += Point::basepoint();
    }
    for (const json& bad : v["A2_INVALID"]) {
        // Every encoding in A2_INVALID must be refused by decompress; accepting any of them fails
        // with that encoding in the message.
        check(!Point::decompress(from_hex(bad.get<std::string>())), "A2 accepted " + bad.get<std::string>());
    }
    for (const json& pair : v["A3_MAP"]) {
        const Bytes input = from_hex(pair[0].get<std::string>());
        // The span has fixed extent 64, so each A3 input must decode to exactly 64 bytes.
        const Point p = Point::from_uniform_bytes(std::span<const std::uint8_t, 64>(input.data(), 64));
        check(to_hex(p.compress()) == pair[1].get<std::string>(), "A3 map " + pair[0].get<std::string>());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Generators: the values the reference library derives (its proofs below only verify with exactly these).

void check_generators() {
    const Generators& gens = generators();
    // Fixed expected encodings; since the reference library's proofs verify only against these
    // generators, a change in derivation shows here before it breaks the proof checks.
    check(to_hex(gens.B.compress()) == "e2f2ae0a6abc4e71a884a961c500515f58e30b6aa582dd8db6a65945e08d2d76", "value base B");
    check(to_hex(gens.B_blinding.compress()) == "8c9240b456a9e6dc65c377a1048d745f94a08cdb7f44cbcd7b46f34048871134",
          "blinding base");
    struct Case {
        const Point& point;
        const char* hex;
    };
    const Case cases[] = {
        {gens.G[0], "fc3b25801422672a6a8d3adb5d8457d4301fe92324b4fc56ae934c8713ddfe2d"},
        {gens.G[1], "ae817fdef62f713dd169dc8a26406f68be0bd3cd53652614636b0801567c4264"},
        {gens.G[63], "2878518757fc0f2ae3b991b499f9fdcd1a2d483b663c128b9183556a7155732b"},
        {gens.H[0], "ba698f6dd08c501e32b55d2ee7259f6019d629fa2ba4d7039c5de157cba4df73"},
        {gens.H[1], "acf2d2b95428fac99b12da3bab92edf8ea3788c2fd16769e586397eede7b5052"},
        {gens.H[63], "1626c3a94a56343cf2916ba68e2e4a49b280a29dc73264473e342cc3df4e8263"},
    };
    // Each case uses its expected hex as the failure message, which names the generator that
    // differs.
    for (const Case& c : cases) check(to_hex(c.point.compress()) == c.hex, c.hex);
    // The party index is part of the chain label.
    const auto party1 = generator_chain(generator_label('G', 1), 1);
    // Only the first element of party 1's chain is checked; its label differs from party 0 by the
    // index alone.
    check(to_hex(party1[0].compress()) == "0eeebec183d151ded1e24320cf43c987617b36e77114788e5ae8ace41570b74b",
          "first generator of party 1");
}

void check_pedersen(const json& v) {
    for (const json& entry : v["entries"]) {
        // Each entry's 64 entropy bytes are reduced wide into the blinding scalar, and that scalar
        // then commits to the entry's value; the two checks separate a reduction error from a
        // commitment error.
        const Bytes entropy = from_hex(entry["entropy64_hex"].get<std::string>());
        const Scalar blinding = Scalar::from_bytes_wide(std::span<const std::uint8_t, 64>(entropy.data(), 64));
        check(to_hex(blinding.to_bytes()) == entry["blinding_hex"].get<std::string>(), "wide reduction");
        const Point c = generators().commit(Scalar::from_u64(entry["value"].get<std::uint64_t>()), blinding);
        check(to_hex(c.compress()) == entry["commitment_hex"].get<std::string>(), "commitment");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The reference library's own proofs: accepted with their label, refused after any change.

bool verify_with_label(std::span<const std::uint8_t> bytes, const CompressedPoint& V, std::uint64_t bits,
                       const std::string& label) {
    // A proof that does not parse counts as refused, so callers get one boolean for parse and
    // verify together.
    const auto proof = RangeProof::from_bytes(bytes);
    if (!proof) return false;
    // A fresh transcript with the given label each time: a different label gives different
    // challenges, which is why the "other label" checks below must fail.
    Transcript t(label);
    return verify_range_proof(*proof, t, V, bits);
}

void check_reference_proofs(const json& v) {
    const std::string label = v["transcript_label"].get<std::string>();
    const CompressedPoint V = point_bytes(v["vc"][0].get<std::string>());
    const CompressedPoint other_V = point_bytes(v["vc"][1].get<std::string>());
    for (std::size_t i = 0; i < v["proofs"].size(); ++i) {
        // Entry i proves a width of 8 << i: 8, 16, 32 and then 64 bits for i = 0..3.
        const std::uint64_t bits = 8u << i;
        const std::string tag = std::to_string(bits) + " bits";
        // proofs[i][0] is the single-commitment proof of width 8 << i.
        const Bytes bytes = from_hex(v["proofs"][i][0].get<std::string>());
        const auto parsed = RangeProof::from_bytes(bytes);
        // The round trip requires to_bytes to reproduce the input exactly, not just an equal
        // proof.
        check(parsed && parsed->to_bytes() == bytes, "parse/serialise round trip, " + tag);
        check(verify_with_label(bytes, V, bits, label), "reference proof, " + tag);

        // 64 has no doubled width to try, so it is checked against 8; other widths are checked
        // against twice their value.
        check(!verify_with_label(bytes, V, bits == 64 ? 8 : bits * 2, label), "other width, " + tag);
        check(!verify_with_label(bytes, other_V, bits, label), "other commitment, " + tag);
        check(!verify_with_label(bytes, V, bits, label + "!"), "other label, " + tag);
        // One changed byte in each 32-byte element, at a position that moves through the element.
        for (std::size_t element = 0; element < bytes.size() / 32; ++element) {
            Bytes tampered = bytes;
            // Element e has bit 0 flipped at byte 32e + e mod 32, e.g. element 33 at byte 32 * 33
            // + 1; for scalar elements this may also push the value to l or above, which parsing
            // refuses, and either way the proof must not verify.
            tampered[32 * element + element % 32] ^= 0x01;
            check(!verify_with_label(tampered, V, bits, label), tag + ", element " + std::to_string(element));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Self-contained checks: multiscalar multiplication, parsing rules, prove/verify round trips.

void check_msm() {
    // Scalars at the edges of the digit recodings: 0, 1, small, l - 1 (top digits and final carry), 2^252.
    const Scalar l_minus_one = -Scalar::one();
    // Doubling 1 252 times gives 2^252; -one gives l - 1, the largest scalar.
    Scalar two_252 = Scalar::one();
    for (int i = 0; i < 252; ++i) two_252 += two_252;
    const std::vector<Scalar> scalars = {Scalar::zero(), Scalar::one(), Scalar::from_u64(15), Scalar::from_u64(16),
                                         l_minus_one, two_252, random_scalar(), random_scalar()};
    std::vector<Point> points;
    Point expected;
    for (std::size_t k = 0; k < scalars.size(); ++k) {
        // Point k is (k + 2) times the basepoint plus H[k], so no two points are equal or share a
        // simple multiple, and a term paired with the wrong scalar changes the sum.
        points.push_back(Scalar::from_u64(k + 2) * Point::basepoint() + generators().H[k]);
        // The expected sum is built term by term with plain scalar multiplication, independent of
        // either MSM routine.
        expected += scalars[k] * points[k];
    }
    VartimeMsm vartime;
    for (std::size_t k = 0; k < scalars.size(); ++k) vartime.add(scalars[k], points[k]);
    check(vartime.compute() == expected, "variable-time msm");
    check(constant_time_msm(scalars, points) == expected, "constant-time msm");

    VartimeMsm cached;  // the generator tables use a wider window
    Point expected_cached;
    for (std::size_t k = 0; k < scalars.size(); ++k) {
        // Same eight scalars against precomputed tables of G[0..7]; the expected value uses the
        // plain points G[k].
        cached.add(scalars[k], generators().G_tables[k]);
        expected_cached += scalars[k] * generators().G[k];
    }
    check(cached.compute() == expected_cached, "variable-time msm over generator tables");
}

void check_parsing() {
    Transcript t("parse test");
    const ProvenRange proven = prove_range(t, 77, random_scalar(), 8);
    const Bytes good = proven.proof.to_bytes();
    // 480 = 32 * (9 + 2 * 3): nine fixed elements plus one L and one R per round, and 8 bits take
    // log2(8) = 3 rounds.
    check(good.size() == 480, "an 8-bit proof is 480 bytes");

    // l itself and anything with bit 255 set are refused, not reduced: t_x at element 4, a second to last.
    const Bytes l_bytes = from_hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    // Element 4 is t_x, per the comment above, and good.size() / 32 - 2 is element 13 of the 15.
    for (std::size_t element : {std::size_t{4}, good.size() / 32 - 2}) {
        Bytes bad = good;
        std::copy(l_bytes.begin(), l_bytes.end(), bad.begin() + 32 * element);
        check(!RangeProof::from_bytes(bad), "scalar equal to l at element " + std::to_string(element));
        bad = good;
        // Scalars are little-endian, so bit 255 is the top bit of byte 31 within the element.
        bad[32 * element + 31] |= 0x80;
        check(!RangeProof::from_bytes(bad), "scalar with bit 255 at element " + std::to_string(element));
    }

    // Lengths: multiples of 32 with an even number of rounds' points, at most 31 rounds.
    for (std::size_t len : {0, 223, 224, 256, 481, 32 * (9 + 2 * 32)}) {
        // 0 is too short, 223 and 481 are not multiples of 32, 224 and 256 hold fewer than nine
        // elements, and 32 * (9 + 64) would be 32 rounds, one over the limit.
        check(!RangeProof::from_bytes(Bytes(len, 0)), "length " + std::to_string(len));
    }
    const auto no_rounds = RangeProof::from_bytes(Bytes(288, 0));
    // 288 bytes is exactly nine elements, the fixed part with no L or R points.
    check(no_rounds && no_rounds->L.empty(), "288 bytes parse with zero rounds");
    const auto max_rounds = RangeProof::from_bytes(Bytes(32 * (9 + 2 * 31), 0));
    check(max_rounds && max_rounds->L.size() == 31, "31 rounds parse");
    Transcript t2("parse test");
    // A 64-bit proof needs 6 rounds, so 31 rounds must be refused in verification even though they
    // parse.
    check(!verify_range_proof(*max_rounds, t2, proven.commitment, 64), "31 rounds do not verify as 64 bits");

    // Points stay compressed at parse time; an undecodable A only fails verification.
    Bytes bad_point = good;
    // The first 32 bytes, which the comment above names A, are set to 0xff so they cannot decode
    // as a point.
    std::fill(bad_point.begin(), bad_point.begin() + 32, 0xff);
    const auto parsed = RangeProof::from_bytes(bad_point);
    check(parsed.has_value(), "undecodable point parses");
    Transcript t3("parse test");
    check(parsed && !verify_range_proof(*parsed, t3, proven.commitment, 8), "undecodable point does not verify");
}

void check_range_round_trips() {
    for (std::uint64_t bits : {8, 16, 32, 64}) {
        // For 64 bits the maximum is written as ~0, since shifting 1 left by 64 is undefined for a
        // 64-bit integer; for 8 bits max is 255 and max / 3 is 85.
        const std::uint64_t max = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
        for (std::uint64_t value : {std::uint64_t{0}, std::uint64_t{1}, max / 3, max}) {
            const std::string tag = std::to_string(bits) + " bits, value " + std::to_string(value);
            const Scalar blinding = random_scalar();
            Transcript pt("round trip");
            const ProvenRange proven = prove_range(pt, value, blinding, bits);
            // The returned commitment must equal commit(value, blinding) compressed, so the proof
            // binds the caller's blinding and not one of its own.
            check(proven.commitment == generators().commit(Scalar::from_u64(value), blinding).compress(), tag);
            const Bytes bytes = proven.proof.to_bytes();
            // Proof size is 32 * (9 + 2 * log2(bits)): 480, 544, 608 and 672 bytes for 8, 16, 32
            // and 64 bits.
            check(bytes.size() == 32 * (9 + 2 * static_cast<std::size_t>(std::countr_zero(bits))), tag);
            check(verify_with_label(bytes, proven.commitment, bits, "round trip"), tag);
            check(!verify_with_label(bytes, proven.commitment, bits, "round trip."), tag + ", other label");
        }
        if (bits < 64) {
            // An honest prover run on an out-of-range value must not yield an accepted proof.
            Transcript pt("round trip");
            // 2^bits is the smallest value out of range, e.g. 256 for 8 bits; it is skipped for 64
            // bits, where no 64-bit value is out of range.
            const ProvenRange proven = prove_range(pt, std::uint64_t{1} << bits, random_scalar(), bits);
            check(!verify_with_label(proven.proof.to_bytes(), proven.commitment, bits, "round trip"),
                  "value 2^" + std::to_string(bits) + " accepted");
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Threshold proofs.

void check_threshold() {
    const Bytes ctx = ascii("attestation #1");
    const std::vector<std::uint64_t> values = {5, 7};
    // 5 + 7 = 12 meets the threshold of 12 with difference 0, proved in 8 bits, hence the 480-byte
    // proof checked next.
    const ThresholdProof p = prove_threshold(values, 12, 8, ctx);
    check(p.proof.size() == 480, "a threshold proof over 8 bits is 480 bytes");
    check(p.commitments.size() == 2 && p.commitments[0].size() == 32 && p.commitments[1].size() == 32,
          "one 32-byte commitment per value");
    check(verify_threshold(p.proof, p.commitments, 12, 8, ctx), "[5, 7] >= 12");

    struct Variant {
        const char* what;
        std::uint64_t threshold;
        std::uint64_t bits;
        Bytes context;
        bool expected;
    };
    // Both a lower and a higher threshold are refused, so the proof is bound to the exact
    // threshold, not to any threshold the sum would meet.
    const Variant variants[] = {
        {"threshold 11", 11, 8, ctx, false},
        {"threshold 13", 13, 8, ctx, false},
        {"other context", 12, 8, ascii("attestation #2"), false},
        {"empty context", 12, 8, {}, false},
        {"bits 16", 12, 16, ctx, false},
        {"bits 64", 12, 64, ctx, false},
    };
    for (const Variant& v : variants) {
        check(verify_threshold(p.proof, p.commitments, v.threshold, v.bits, v.context) == v.expected, v.what);
    }
    // Swapping the commitments still verifies, so the verifier treats the commitments as an
    // unordered sum, while dropping one or giving none does not.
    check(verify_threshold(p.proof, {p.commitments[1], p.commitments[0]}, 12, 8, ctx), "commitments swapped");
    check(!verify_threshold(p.proof, {p.commitments[0]}, 12, 8, ctx), "one commitment dropped");
    check(!verify_threshold(p.proof, {}, 12, 8, ctx), "no commitments");

    // Malformed inputs are false, never an error.
    Bytes long_proof = p.proof;
    long_proof.push_back(0);
    check(!verify_threshold(long_proof, p.commitments, 12, 8, ctx), "481-byte proof");
    Bytes short_c = p.commitments[0];
    short_c.pop_back();
    Bytes long_c = p.commitments[0];
    long_c.push_back(0);
    const Bytes invalid_c(32, 0xff);
    // Commitments of 31 and 33 bytes and a 32-byte value that does not decode; each case is named
    // by its length in the message.
    for (const Bytes& c : {short_c, long_c, invalid_c}) {
        check(!verify_threshold(p.proof, {c, p.commitments[1]}, 12, 8, ctx), std::to_string(c.size()) + "-byte commitment");
    }
    Bytes flipped = p.proof;
    flipped[200] ^= 0x10;
    check(!verify_threshold(flipped, p.commitments, 12, 8, ctx), "tampered proof");

    // Fresh blindings each time: same statement, different bytes, both valid.
    const ThresholdProof again = prove_threshold(values, 12, 8, ctx);
    // Two runs on the same statement must differ in both proof and commitments, since each draws
    // fresh blindings.
    check(again.proof != p.proof && again.commitments != p.commitments, "two proofs identical");
    check(verify_threshold(again.proof, again.commitments, 12, 8, ctx), "second proof");

    const ThresholdProof zero = prove_threshold(std::vector<std::uint64_t>{0}, 0, 8, ctx);
    check(verify_threshold(zero.proof, zero.commitments, 0, 8, ctx), "0 >= 0");
    // 300 needs 16 bits, and the 16-bit proof is 544 bytes, as in the round-trip sizes.
    const ThresholdProof wide = prove_threshold(std::vector<std::uint64_t>{300}, 0, 16, ctx);
    check(wide.proof.size() == 544 && verify_threshold(wide.proof, wide.commitments, 0, 16, ctx), "[300] bits 16");
    const std::uint64_t big = ~std::uint64_t{0} - 5;
    // big + 5 = 2^64 - 1, the largest sum that fits; with threshold 1 the difference is 2^64 - 2,
    // which needs the 64-bit width and a 672-byte proof.
    const ThresholdProof full = prove_threshold(std::vector<std::uint64_t>{big, 5}, 1, 64, ctx);
    check(full.proof.size() == 672 && verify_threshold(full.proof, full.commitments, 1, 64, ctx), "64-bit difference");

    // Refusals, in the order the prover checks them.
    struct Refusal {
        std::vector<std::uint64_t> values;
        std::uint64_t threshold;
        std::uint64_t bits;
        const char* message;
    };
    // Order matters: bits 12 with no values reports bits first, the overflow with threshold at
    // maximum and bits 8 reports overflow before the threshold or difference, and both 300 and 256
    // are refused for 8 bits while 255 is accepted below.
    const Refusal refusals[] = {
        {{}, 0, 12, "bits must be one of 8, 16, 32, 64"},
        {{5}, 0, 0, "bits must be one of 8, 16, 32, 64"},
        {{}, 0, 8, "values must be non-empty"},
        {{~std::uint64_t{0}, 1}, 0, 64, "aggregate exceeds u64"},
        {{~std::uint64_t{0}, 1}, ~std::uint64_t{0}, 8, "aggregate exceeds u64"},
        {{3}, 4, 8, "threshold not met: aggregate < threshold"},
        {{300}, 0, 8, "difference exceeds 2^bits"},
        {{256}, 0, 8, "difference exceeds 2^bits"},
    };
    for (const Refusal& r : refusals) {
        const std::string got = refusal([&] { prove_threshold(r.values, r.threshold, r.bits, ctx); });
        check(got == r.message, "got \"" + got + "\", expected \"" + r.message + "\"");
    }
    check(refusal([&] { prove_threshold(std::vector<std::uint64_t>{255}, 0, 8, ctx); }).empty(), "255 fits 8 bits");
    // An invalid bit width throws InvalidArgument even in verification, unlike the malformed
    // proofs and commitments above, which only return false.
    const std::string verify_bits = refusal([&] { verify_threshold(p.proof, p.commitments, 12, 12, ctx); });
    check(verify_bits == "bits must be one of 8, 16, 32, 64", verify_bits);
}

}  // namespace

int main() {
    // The self-contained checks run first and need no files, so they still run when the vector
    // directory is missing.
    check_sponges();
    check_generators();
    check_msm();
    check_parsing();
    check_range_round_trips();
    check_threshold();

    const std::filesystem::path dir = vectors_dir();
    // Each vector file is loaded apart, so a missing one is recorded as a failure and skips only
    // its own group.
    if (auto v = load(dir, "merlin.json")) check_merlin(*v);
    if (auto v = load(dir, "ristretto255.json")) check_ristretto(*v);
    if (auto v = load(dir, "pedersen_commitments.json")) check_pedersen(*v);
    if (auto v = load(dir, "bulletproofs_range_proofs.json")) check_reference_proofs(*v);

    // finish reports the failed checks and returns the exit status, non-zero when any check
    // failed.
    return vexhold::testing::finish("zk_vectors_test");
}
