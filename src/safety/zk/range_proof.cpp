#include "safety/zk/range_proof.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "safety/zk/entropy.hpp"
#include "safety/zk/generators.hpp"
#include "safety/zk/msm.hpp"

namespace vexhold::zk {
namespace {

constexpr std::size_t ELEMENT_SIZE = 32;
constexpr std::size_t FIXED_ELEMENTS = 7;  // A, S, T_1, T_2, t_x, t_x_blinding, e_blinding
constexpr std::size_t MAX_ROUNDS = 31;     // the format's own bound: fewer than 32 inner-product rounds

// The range-proof protocol's transcript vocabulary on top of plain Merlin messages.
void append_point(Transcript& t, std::string_view label, const CompressedPoint& p) { t.append_message(label, p); }

// The verifier refuses the identity for every point the prover chose freely; V is exempt because a commitment
// to zero with zero blinding is legitimate.
bool validate_and_append_point(Transcript& t, std::string_view label, const CompressedPoint& p) {
    if (std::all_of(p.begin(), p.end(), [](std::uint8_t byte) { return byte == 0; })) return false;
    t.append_message(label, p);
    return true;
}

void append_scalar(Transcript& t, std::string_view label, const Scalar& s) { t.append_message(label, s.to_bytes()); }

Scalar challenge_scalar(Transcript& t, std::string_view label) {
    std::array<std::uint8_t, 64> wide{};
    t.challenge_bytes(label, wide);
    return Scalar::from_bytes_wide(wide);
}

std::span<const std::uint8_t> ascii(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void rangeproof_domain_sep(Transcript& t, std::uint64_t n, std::uint64_t m) {
    t.append_message("dom-sep", ascii("rangeproof v1"));
    t.append_u64("n", n);
    t.append_u64("m", m);
}

void innerproduct_domain_sep(Transcript& t, std::uint64_t n) {
    t.append_message("dom-sep", ascii("ipp v1"));
    t.append_u64("n", n);
}

std::optional<Scalar> read_scalar(std::span<const std::uint8_t> bytes, std::size_t element) {
    return Scalar::from_canonical_bytes(bytes.subspan(element * ELEMENT_SIZE).first<ELEMENT_SIZE>());
}

CompressedPoint read_point(std::span<const std::uint8_t> bytes, std::size_t element) {
    CompressedPoint p{};
    std::memcpy(p.data(), bytes.data() + element * ELEMENT_SIZE, ELEMENT_SIZE);
    return p;
}

Scalar inner_product(std::span<const Scalar> a, std::span<const Scalar> b) {
    Scalar sum;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

// The prover's secrets, wiped whichever way prove_range leaves.
struct Witness {
    explicit Witness(std::size_t n) : s_L(n), s_R(n), l(n), r(n) {}
    ~Witness() {
        for (Scalar* s : {&a_blinding, &s_blinding, &t1_blinding, &t2_blinding}) s->wipe();
        for (auto* v : {&s_L, &s_R, &l, &r}) wipe(*v);
    }
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;

    Scalar a_blinding, s_blinding, t1_blinding, t2_blinding;
    std::vector<Scalar> s_L, s_R;
    std::vector<Scalar> l, r;  // l(X), r(X) evaluated at x, the inner-product inputs
};

// Inner-product argument for <l, r> with Q = w*B, G factors 1 and H factors y^-i.
//
// Instead of folding the generators after each round (one scalar multiplication per generator per round),
// the prover keeps for every original generator the product of the challenges the fold would have applied.
// Each L and R is then one multiscalar multiplication over the original generators, whose tables are cached.
void prove_inner_product(Transcript& transcript, const Scalar& w, const Scalar& y_inv, std::vector<Scalar> a,
                         std::vector<Scalar> b, RangeProof& proof) {
    const Generators& gens = generators();
    const std::size_t n = a.size();
    innerproduct_domain_sep(transcript, n);

    std::vector<Scalar> g_coeff(n, Scalar::one());
    std::vector<Scalar> h_coeff(n);
    Scalar y_inv_power = Scalar::one();
    for (std::size_t i = 0; i < n; ++i) {
        h_coeff[i] = y_inv_power;
        y_inv_power *= y_inv;
    }

    for (std::size_t size = n; size > 1; size /= 2) {
        const std::size_t half = size / 2;
        const std::span<const Scalar> a_lo(a.data(), half), a_hi(a.data() + half, half);
        const std::span<const Scalar> b_lo(b.data(), half), b_hi(b.data() + half, half);
        const Scalar c_L = inner_product(a_lo, b_hi);
        const Scalar c_R = inner_product(a_hi, b_lo);

        // Original generator i sits at position i mod size of the current, folded vectors.
        VartimeMsm L, R;
        L.reserve(n + 1);
        R.reserve(n + 1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = i & (size - 1);
            if (j >= half) {
                L.add(a_lo[j - half] * g_coeff[i], gens.G_tables[i]);
                R.add(b_lo[j - half] * h_coeff[i], gens.H_tables[i]);
            } else {
                L.add(b_hi[j] * h_coeff[i], gens.H_tables[i]);
                R.add(a_hi[j] * g_coeff[i], gens.G_tables[i]);
            }
        }
        L.add(c_L * w, *gens.B_table);
        R.add(c_R * w, *gens.B_table);

        const CompressedPoint L_bytes = L.compute().compress();
        const CompressedPoint R_bytes = R.compute().compress();
        proof.L.push_back(L_bytes);
        proof.R.push_back(R_bytes);
        append_point(transcript, "L", L_bytes);
        append_point(transcript, "R", R_bytes);
        const Scalar u = challenge_scalar(transcript, "u");
        const Scalar u_inv = u.invert();

        for (std::size_t j = 0; j < half; ++j) {
            a[j] = a[j] * u + u_inv * a[j + half];
            b[j] = b[j] * u_inv + u * b[j + half];
        }
        for (std::size_t j = half; j < size; ++j) {
            a[j].wipe();
            b[j].wipe();
        }
        for (std::size_t i = 0; i < n; ++i) {
            const bool low = (i & (size - 1)) < half;
            g_coeff[i] *= low ? u_inv : u;
            h_coeff[i] *= low ? u : u_inv;
        }
    }
    proof.a = a[0];
    proof.b = b[0];
    wipe(a);
    wipe(b);
}

// ---- the transcript both sides write -------------------------------------------------------------------

void start_transcript(Transcript& t, std::size_t n, const CompressedPoint& V) {
    rangeproof_domain_sep(t, n, 1);
    append_point(t, "V", V);
}

// The evaluation of t(x) and its blindings, then the challenge w that binds them to the inner-product argument.
Scalar append_evaluation(Transcript& t, const RangeProof& proof) {
    append_scalar(t, "t_x", proof.t_x);
    append_scalar(t, "t_x_blinding", proof.t_x_blinding);
    append_scalar(t, "e_blinding", proof.e_blinding);
    return challenge_scalar(t, "w");
}

// ---- the prover's commitments ---------------------------------------------------------------------------

// A commits to the bits a_L and to a_R = a_L - 1: G_i where the bit is set, -H_i where it is not, chosen without
// branching on the value.
Point commit_bits(const Generators& gens, std::uint64_t value, std::size_t n, const Scalar& a_blinding) {
    Point A = gens.commit(Scalar::zero(), a_blinding);
    for (std::size_t i = 0; i < n; ++i) {
        Point term = -gens.H[i];
        term.conditional_assign(gens.G[i], 0 - ((value >> i) & 1));
        A += term;
    }
    return A;
}

// S commits to the blinding vectors s_L and s_R, in constant time since they are secret.
Point commit_blinding_vectors(const Generators& gens, const Witness& wit) {
    const std::size_t n = wit.s_L.size();
    std::vector<Scalar> scalars;
    std::vector<Point> points;
    scalars.reserve(2 * n + 1);
    points.reserve(2 * n + 1);
    scalars.push_back(wit.s_blinding);
    points.push_back(gens.B_blinding);
    for (std::size_t i = 0; i < n; ++i) {
        scalars.push_back(wit.s_L[i]);
        points.push_back(gens.G[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        scalars.push_back(wit.s_R[i]);
        points.push_back(gens.H[i]);
    }
    const Point S = constant_time_msm(scalars, points);
    wipe(scalars);
    return S;
}

// l(X) = (a_L - z) + s_L X and r(X) = y^i (a_R + z + s_R X) + z^2 2^i, and the coefficients of
// t(X) = <l(X), r(X)> = t0 + t1 X + t2 X^2. Every part is secret and wiped at the end.
struct TPolynomial {
    std::vector<Scalar> l0, r0, r1;
    Scalar t0, t1, t2;

    TPolynomial(std::uint64_t value, const Scalar& y, const Scalar& z, const Witness& wit)
        : l0(wit.s_L.size()), r0(wit.s_L.size()), r1(wit.s_L.size()) {
        const std::size_t n = l0.size();
        const Scalar zz = z * z;
        Scalar y_power = Scalar::one();
        Scalar two_power = Scalar::one();
        for (std::size_t i = 0; i < n; ++i) {
            const Scalar a_L = Scalar::from_u64((value >> i) & 1);
            const Scalar a_R = a_L - Scalar::one();
            l0[i] = a_L - z;
            r0[i] = y_power * (a_R + z) + zz * two_power;
            r1[i] = y_power * wit.s_R[i];
            y_power *= y;
            two_power += two_power;
        }
        t0 = inner_product(l0, r0);
        t2 = inner_product(wit.s_L, r1);
        for (std::size_t i = 0; i < n; ++i) t1 += (l0[i] + wit.s_L[i]) * (r0[i] + r1[i]);
        t1 = t1 - t0 - t2;
    }
    ~TPolynomial() {
        for (Scalar* secret : {&t0, &t1, &t2}) secret->wipe();
        for (auto* v : {&l0, &r0, &r1}) wipe(*v);
    }
    TPolynomial(const TPolynomial&) = delete;
    TPolynomial& operator=(const TPolynomial&) = delete;

    // l(x) and r(x) into the witness: the inputs of the inner-product argument.
    void evaluate(const Scalar& x, Witness& wit) const {
        for (std::size_t i = 0; i < l0.size(); ++i) {
            wit.l[i] = l0[i] + wit.s_L[i] * x;
            wit.r[i] = r0[i] + r1[i] * x;
        }
    }
};

// ---- the verifier's steps -------------------------------------------------------------------------------

struct Challenges {
    Scalar y, z, x, w;
    std::array<Scalar, MAX_ROUNDS> u;  // one per inner-product round
};

// Writes the proof into the transcript as the prover did and draws the same challenges. Nothing when the proof
// holds the identity where the prover chose a point freely (V is exempt: a commitment to zero with zero
// blinding is legitimate), or when a challenge that must be inverted came out zero.
std::optional<Challenges> replay_transcript(Transcript& t, const RangeProof& proof, const CompressedPoint& V,
                                            std::size_t n) {
    Challenges c{};
    start_transcript(t, n, V);
    if (!validate_and_append_point(t, "A", proof.A)) return std::nullopt;
    if (!validate_and_append_point(t, "S", proof.S)) return std::nullopt;
    c.y = challenge_scalar(t, "y");
    c.z = challenge_scalar(t, "z");
    if (!validate_and_append_point(t, "T_1", proof.T_1)) return std::nullopt;
    if (!validate_and_append_point(t, "T_2", proof.T_2)) return std::nullopt;
    c.x = challenge_scalar(t, "x");
    c.w = append_evaluation(t, proof);
    innerproduct_domain_sep(t, n);
    for (std::size_t k = 0; k < proof.L.size(); ++k) {
        if (!validate_and_append_point(t, "L", proof.L[k])) return std::nullopt;
        if (!validate_and_append_point(t, "R", proof.R[k])) return std::nullopt;
        c.u[k] = challenge_scalar(t, "u");
        if (c.u[k].is_zero()) return std::nullopt;
    }
    if (c.y.is_zero()) return std::nullopt;
    return c;
}

// The round challenges squared and inverted squared, and the inverse of their product, from one field
// inversion for all rounds (batch inversion over prefix products).
struct RoundFactors {
    std::array<Scalar, MAX_ROUNDS> u_sq{}, u_inv_sq{};
    Scalar all_inv;
    std::size_t rounds = 0;
};

RoundFactors round_factors(std::span<const Scalar> u) {
    RoundFactors out;
    out.rounds = u.size();
    std::array<Scalar, MAX_ROUNDS> prefix{};
    Scalar running = Scalar::one();
    for (std::size_t k = 0; k < u.size(); ++k) {
        prefix[k] = running;
        running *= u[k];
    }
    out.all_inv = running.invert();
    Scalar suffix_inv = out.all_inv;
    for (std::size_t k = u.size(); k-- > 0;) {
        const Scalar u_inv = suffix_inv * prefix[k];
        suffix_inv *= u[k];
        out.u_sq[k] = u[k] * u[k];
        out.u_inv_sq[k] = u_inv * u_inv;
    }
    return out;
}

// s_i = prod_k u_k^(+1 or -1) by the bits of i, built from s_0 = prod u_k^-1 one set bit at a time.
std::vector<Scalar> s_vector(const RoundFactors& f, std::size_t n) {
    std::vector<Scalar> s(n);
    s[0] = f.all_inv;
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t lg_i = static_cast<std::size_t>(std::bit_width(i)) - 1;
        s[i] = s[i - (std::size_t{1} << lg_i)] * f.u_sq[f.rounds - 1 - lg_i];
    }
    return s;
}

// A, S, T_1, T_2, V, then every L, then every R; nothing when one of them is no valid encoding.
std::optional<std::vector<Point>> decode_points(const RangeProof& proof, const CompressedPoint& V) {
    std::vector<CompressedPoint> encoded = {proof.A, proof.S, proof.T_1, proof.T_2, V};
    encoded.insert(encoded.end(), proof.L.begin(), proof.L.end());
    encoded.insert(encoded.end(), proof.R.begin(), proof.R.end());
    std::vector<Point> points;
    points.reserve(encoded.size());
    for (const CompressedPoint& bytes : encoded) {
        auto point = Point::decompress(bytes);
        if (!point) return std::nullopt;
        points.push_back(*point);
    }
    return points;
}

// delta(y, z) = (z - z^2) * sum_{i<n} y^i - z^3 * (2^n - 1)
Scalar delta(const Scalar& y, const Scalar& z, std::size_t n) {
    Scalar sum_y_powers;
    Scalar y_power = Scalar::one();
    for (std::size_t i = 0; i < n; ++i) {
        sum_y_powers += y_power;
        y_power *= y;
    }
    const Scalar zz = z * z;
    const Scalar two_n_minus_one = Scalar::from_u64(n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1);
    return (z - zz) * sum_y_powers - zz * z * two_n_minus_one;
}

}  // namespace

bool is_supported_bit_width(std::uint64_t bits) { return bits == 8 || bits == 16 || bits == 32 || bits == 64; }

std::vector<std::uint8_t> RangeProof::to_bytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(ELEMENT_SIZE * (FIXED_ELEMENTS + 2 * L.size() + 2));
    const auto put = [&out](std::span<const std::uint8_t> element) { out.insert(out.end(), element.begin(), element.end()); };
    put(A);
    put(S);
    put(T_1);
    put(T_2);
    put(t_x.to_bytes());
    put(t_x_blinding.to_bytes());
    put(e_blinding.to_bytes());
    for (std::size_t k = 0; k < L.size(); ++k) {
        put(L[k]);
        put(R[k]);
    }
    put(a.to_bytes());
    put(b.to_bytes());
    return out;
}

std::optional<RangeProof> RangeProof::from_bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % ELEMENT_SIZE != 0 || bytes.size() < FIXED_ELEMENTS * ELEMENT_SIZE) return std::nullopt;
    const std::size_t ipp_elements = bytes.size() / ELEMENT_SIZE - FIXED_ELEMENTS;
    if (ipp_elements < 2 || (ipp_elements - 2) % 2 != 0) return std::nullopt;
    const std::size_t rounds = (ipp_elements - 2) / 2;
    if (rounds > MAX_ROUNDS) return std::nullopt;

    RangeProof proof;
    proof.A = read_point(bytes, 0);
    proof.S = read_point(bytes, 1);
    proof.T_1 = read_point(bytes, 2);
    proof.T_2 = read_point(bytes, 3);
    const auto t_x = read_scalar(bytes, 4);
    const auto t_x_blinding = read_scalar(bytes, 5);
    const auto e_blinding = read_scalar(bytes, 6);
    const auto a = read_scalar(bytes, FIXED_ELEMENTS + 2 * rounds);
    const auto b = read_scalar(bytes, FIXED_ELEMENTS + 2 * rounds + 1);
    if (!t_x || !t_x_blinding || !e_blinding || !a || !b) return std::nullopt;
    proof.t_x = *t_x;
    proof.t_x_blinding = *t_x_blinding;
    proof.e_blinding = *e_blinding;
    proof.a = *a;
    proof.b = *b;
    proof.L.reserve(rounds);
    proof.R.reserve(rounds);
    for (std::size_t k = 0; k < rounds; ++k) {
        proof.L.push_back(read_point(bytes, FIXED_ELEMENTS + 2 * k));
        proof.R.push_back(read_point(bytes, FIXED_ELEMENTS + 2 * k + 1));
    }
    return proof;
}

ProvenRange prove_range(Transcript& transcript, std::uint64_t value, const Scalar& blinding, std::uint64_t bits) {
    if (!is_supported_bit_width(bits)) throw ProvingError("InvalidBitsize");
    const Generators& gens = generators();
    const std::size_t n = bits;

    ProvenRange out;
    RangeProof& proof = out.proof;
    out.commitment = gens.commit(Scalar::from_u64(value), blinding).compress();
    start_transcript(transcript, n, out.commitment);

    Witness wit(n);
    wit.a_blinding = random_scalar();
    wit.s_blinding = random_scalar();
    for (Scalar& s : wit.s_L) s = random_scalar();
    for (Scalar& s : wit.s_R) s = random_scalar();
    proof.A = commit_bits(gens, value, n, wit.a_blinding).compress();
    proof.S = commit_blinding_vectors(gens, wit).compress();
    append_point(transcript, "A", proof.A);
    append_point(transcript, "S", proof.S);
    const Scalar y = challenge_scalar(transcript, "y");
    const Scalar z = challenge_scalar(transcript, "z");

    TPolynomial poly(value, y, z, wit);
    wit.t1_blinding = random_scalar();
    wit.t2_blinding = random_scalar();
    proof.T_1 = gens.commit(poly.t1, wit.t1_blinding).compress();
    proof.T_2 = gens.commit(poly.t2, wit.t2_blinding).compress();
    append_point(transcript, "T_1", proof.T_1);
    append_point(transcript, "T_2", proof.T_2);
    const Scalar x = challenge_scalar(transcript, "x");
    // A zero x would reveal the witness polynomials' constant terms; the reference aborts the same way.
    if (x.is_zero()) throw ProvingError("ProvingError(MaliciousDealer)");

    proof.t_x = poly.t0 + x * (poly.t1 + x * poly.t2);
    proof.t_x_blinding = z * z * blinding + x * (wit.t1_blinding + x * wit.t2_blinding);
    proof.e_blinding = wit.a_blinding + wit.s_blinding * x;
    const Scalar w = append_evaluation(transcript, proof);

    poly.evaluate(x, wit);
    prove_inner_product(transcript, w, y.invert(), wit.l, wit.r, proof);
    return out;
}

bool verify_range_proof(const RangeProof& proof, Transcript& transcript, const CompressedPoint& V,
                        std::uint64_t bits) {
    if (!is_supported_bit_width(bits)) return false;
    const std::size_t n = bits;
    const std::size_t rounds = static_cast<std::size_t>(std::countr_zero(n));
    // The round count must match the width before anything is sized from either.
    if (proof.L.size() != rounds || proof.R.size() != rounds) return false;

    const std::optional<Challenges> challenges = replay_transcript(transcript, proof, V, n);
    if (!challenges) return false;
    const auto& [y, z, x, w, u] = *challenges;
    // Weighs the polynomial check against the inner-product check; fresh per call so a forger cannot cancel one
    // error against the other.
    const Scalar c = random_scalar();
    const std::optional<std::vector<Point>> points = decode_points(proof, V);
    if (!points) return false;

    const RoundFactors rounds_of = round_factors(std::span(u).first(rounds));
    const std::vector<Scalar> s = s_vector(rounds_of, n);
    const Scalar zz = z * z;

    const Generators& gens = generators();
    VartimeMsm check;
    check.reserve(2 * n + 2 * rounds + 7);
    check.add(Scalar::one(), (*points)[0]);
    check.add(x, (*points)[1]);
    check.add(c * x, (*points)[2]);
    check.add(c * x * x, (*points)[3]);
    check.add(c * zz, (*points)[4]);
    for (std::size_t k = 0; k < rounds; ++k) {
        check.add(rounds_of.u_sq[k], (*points)[5 + k]);
        check.add(rounds_of.u_inv_sq[k], (*points)[5 + rounds + k]);
    }
    check.add(-proof.e_blinding - c * proof.t_x_blinding, *gens.B_blinding_table);
    check.add(w * (proof.t_x - proof.a * proof.b) + c * (delta(y, z, n) - proof.t_x), *gens.B_table);

    const Scalar y_inv = y.invert();
    Scalar y_inv_power = Scalar::one();
    Scalar two_power = Scalar::one();
    const Scalar minus_z = -z;
    for (std::size_t i = 0; i < n; ++i) {
        check.add(minus_z - proof.a * s[i], gens.G_tables[i]);
        check.add(z + y_inv_power * (zz * two_power - proof.b * s[n - 1 - i]), gens.H_tables[i]);
        y_inv_power *= y_inv;
        two_power += two_power;
    }
    return check.compute().is_identity();
}

}  // namespace vexhold::zk
