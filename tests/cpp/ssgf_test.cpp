// Internals of the geometry engine that the module never shows: the eigenvectors of the spectral bridge,
// checked bit for bit against a plain transcription of the cyclic Jacobi method (full matrices, column reads,
// no reordering) and against the bits x86-64 gives, and the decoder's saturated branches. Exits non-zero when
// any check fails.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "check.hpp"
#include "physics/phase_model.hpp"
#include "ssgf/decoder.hpp"
#include "ssgf/spectral.hpp"

using namespace vexhold;

namespace {

using vexhold::testing::check;

// Compares raw bytes, so 0.0 and -0.0 differ and a NaN equals a NaN only with the same payload;
// both vectors must have the same size, and two empty vectors compare equal.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The decomposition written out as plainly as possible, one rotation at a time on full row-major matrices.
struct PlainJacobi {
    std::size_t n;
    // The eigenvectors returned by the last call, after their signs were set; the next call aligns
    // its columns to these.
    std::vector<double> previous;
    bool has_previous = false;

    // Builds I - D^-1/2 W D^-1/2, runs cyclic Jacobi sweeps on it, clamps the eigenvalues at zero
    // and sorts them ascending, then fixes each eigenvector's sign; the bridge's result must match
    // this bit for bit.
    void compute(const std::vector<double>& w, std::vector<double>& values, std::vector<double>& vectors) {
        std::vector<double> dinv(n), a(n * n), v(n * n, 0.0);
        auto A = [&](std::size_t i, std::size_t j) -> double& { return a[i * n + j]; };
        auto V = [&](std::size_t i, std::size_t j) -> double& { return v[i * n + j]; };
        for (std::size_t i = 0; i < n; ++i) {
            double d = 0.0;
            for (std::size_t j = 0; j < n; ++j) d += w[i * n + j];
            // The degree is the sum of row i only. A NaN sum fails the comparison, so that node
            // gets 0 just like a node whose degree is at most 1e-12.
            dinv[i] = d > 1e-12 ? 1.0 / std::sqrt(d) : 0.0;
        }
        for (std::size_t i = 0; i < n; ++i) {
            // The multiplication order is kept fixed so that the bits match. Each entry reads
            // w[i][j], so A is asymmetric wherever W is.
            for (std::size_t j = 0; j < n; ++j) A(i, j) = -(dinv[j] * (dinv[i] * w[i * n + j]));
        }
        for (std::size_t i = 0; i < n; ++i) A(i, i) += 1.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (dinv[i] != 0.0) continue;
            // A node with no usable degree gets an all-zero row and column, including the 1 just
            // put on its diagonal, so its eigenvalue comes out as 0.
            for (std::size_t j = 0; j < n; ++j) A(i, j) = A(j, i) = 0.0;
        }
        // With all-zero weights A stays zero and the first sweep breaks at once, so V remains the
        // identity.
        for (std::size_t i = 0; i < n; ++i) V(i, i) = 1.0;
        for (int sweep = 0; sweep < 50; ++sweep) {
            double off = 0.0;
            for (std::size_t p = 0; p < n; ++p) {
                for (std::size_t q = p + 1; q < n; ++q) {
                    // Only the upper triangle is scanned, and a NaN entry never raises off.
                    if (std::fabs(A(p, q)) > off) off = std::fabs(A(p, q));
                }
            }
            if (off < 1e-14) break;
            // During the first four sweeps, entries below 0.2·off/n² are skipped; for example n=5
            // and off=0.5 give 0.004. After that the threshold is 0 and every pair is rotated.
            const double threshold = sweep < 4 ? 0.2 * off / static_cast<double>(n * n) : 0.0;
            // Writing p + 1 < n rather than p < n - 1 keeps n=0 from wrapping around, and makes
            // n=1 do nothing.
            for (std::size_t p = 0; p + 1 < n; ++p) {
                for (std::size_t q = p + 1; q < n; ++q) {
                    if (std::fabs(A(p, q)) < threshold) continue;
                    double t;
                    // When the diagonals are equal, t takes the sign of A(p,q); in the
                    // complete-graph case the off-diagonal entries are negative, so t = -1.
                    if (std::fabs(A(q, q) - A(p, p)) < 1e-300) {
                        t = A(p, q) > 0.0 ? 1.0 : -1.0;
                    } else {
                        const double theta = (A(q, q) - A(p, p)) / (2.0 * A(p, q));
                        // The smaller-magnitude root of t² + 2θt - 1 = 0, in a form that avoids
                        // cancellation; θ=0.75 gives 1/(0.75+1.25) = 0.5.
                        t = theta >= 0.0 ? 1.0 / (theta + std::sqrt(theta * theta + 1.0))
                                         : -1.0 / (std::sqrt(theta * theta + 1.0) - theta);
                    }
                    // Both diagonals must use A(p,q) before it is set to zero below; zeroing it
                    // first would leave them unchanged.
                    A(p, p) -= t * A(p, q);
                    A(q, q) += t * A(p, q);
                    A(p, q) = A(q, p) = 0.0;
                    const double c = 1.0 / std::sqrt(t * t + 1.0);
                    const double s = t * c;
                    // For t=0.5: c≈0.8944, s≈0.4472, tau≈0.2361.
                    const double tau = s / (1.0 + c);
                    for (std::size_t r = 0; r < n; ++r) {
                        if (r == p || r == q) continue;
                        const double g = A(r, p), h = A(r, q);
                        // g and h are read down the columns, and each result is written to both
                        // triangles, so A is symmetric from this rotation onward.
                        A(r, p) = A(p, r) = g - s * (h + g * tau);
                        A(r, q) = A(q, r) = h + s * (g - h * tau);
                    }
                    for (std::size_t r = 0; r < n; ++r) {
                        const double g = V(r, p), h = V(r, q);
                        // Rotating the columns of V keeps column k paired with the diagonal entry
                        // A(k,k).
                        V(r, p) = g - s * (h + g * tau);
                        V(r, q) = h + s * (g - h * tau);
                    }
                }
            }
        }
        std::vector<double> lambda(n);
        // Small negative eigenvalues from rounding are clamped to zero.
        for (std::size_t k = 0; k < n; ++k) lambda[k] = A(k, k) < 0.0 ? 0.0 : A(k, k);
        std::vector<std::size_t> idx(n);
        std::iota(idx.begin(), idx.end(), 0);
        // A stable sort keeps repeated eigenvalues, such as the several zeros of a disconnected
        // graph, in index order.
        std::stable_sort(idx.begin(), idx.end(), [&](std::size_t x, std::size_t y) { return lambda[x] < lambda[y]; });
        values.assign(n, 0.0);
        vectors.assign(n * n, 0.0);
        for (std::size_t t = 0; t < n; ++t) {
            values[t] = lambda[idx[t]];
            for (std::size_t r = 0; r < n; ++r) vectors[r * n + t] = V(r, idx[t]);
        }
        for (std::size_t t = 0; t < n; ++t) {
            bool flip;
            // After the first call, each column is flipped when its dot product with the same
            // column of the previous result is negative.
            if (has_previous) {
                double dot = 0.0;
                for (std::size_t r = 0; r < n; ++r) dot += vectors[r * n + t] * previous[r * n + t];
                flip = dot < 0.0;
            } else {
                // On the first call, the largest-magnitude entry is made positive; because the
                // comparison is strict, a tie keeps the earliest row.
                std::size_t best = 0;
                for (std::size_t r = 1; r < n; ++r) {
                    if (std::fabs(vectors[r * n + t]) > std::fabs(vectors[best * n + t])) best = r;
                }
                flip = vectors[best * n + t] < 0.0;
            }
            if (flip) {
                for (std::size_t r = 0; r < n; ++r) vectors[r * n + t] = -vectors[r * n + t];
            }
        }
        // Stored after the flips, so that the next call aligns to the signs it returned.
        previous = vectors;
        has_previous = true;
    }
};

std::vector<double> softplus_weights(std::size_t n, std::uint64_t seed, double spread) {
    physics::XorShift64 rng(seed);
    std::vector<double> z(ssgf::latent_size(n)), w(n * n);
    // The latents are centred by subtracting 0.5 and scaled by spread; a wide spread pushes
    // softplus into its saturated branches.
    for (double& x : z) x = (rng.next_f64() - 0.5) * spread;
    ssgf::decode_gram_softplus(z, n, w);
    return w;
}

// Runs `rounds` decompositions of slowly changing matrices on one bridge and on the plain version.
void compare(const std::string& name, std::vector<double> w, std::size_t n, int rounds = 3) {
    ssgf::SpectralBridge bridge(n);
    // Both objects persist across rounds, so their sign-alignment state is compared as well.
    PlainJacobi plain{n, {}};
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> values(n), vectors(n * n), plain_values, plain_vectors;
        bridge.compute_eigenpairs(w, values, vectors);
        plain.compute(w, plain_values, plain_vectors);
        check(same_bits(values, plain_values), name + ": eigenvalues, round " + std::to_string(round));
        check(same_bits(vectors, plain_vectors), name + ": eigenvectors, round " + std::to_string(round));
        // Each entry is scaled by 1 + 1e-3·((e·7919) mod 13); for e=1 the remainder is 2, giving
        // 1.002. Entries (i,j) and (j,i) have different indices e, so W turns asymmetric after the
        // first round.
        for (std::size_t e = 0; e < w.size(); ++e) w[e] *= 1.0 + 1e-3 * static_cast<double>((e * 7919) % 13);
    }
}

void spectral_bridge() {
    for (std::size_t n : {1, 2, 3, 5, 9, 16, 33, 64}) {
        compare("softplus n=" + std::to_string(n), softplus_weights(n, n, 1.0), n);
        compare("wide softplus n=" + std::to_string(n), softplus_weights(n, 7 * n, 30.0), n);
    }
    compare("all zero", std::vector<double>(36, 0.0), 6);
    // Equal weights: one eigenvalue of multiplicity n - 1, equal diagonals, rotations by t = -1.
    std::vector<double> complete(49, 0.5);
    for (std::size_t i = 0; i < 7; ++i) complete[i * 7 + i] = 0.0;
    compare("complete graph", complete, 7);
    // Two components and an isolated node: several zero eigenvalues.
    struct Edge {
        std::size_t i, j;
        double weight;
    };
    std::vector<double> split(64, 0.0);
    for (const Edge& e : {Edge{0, 1, 0.7}, {1, 2, 0.3}, {0, 2, 1.1}, {4, 5, 0.9}, {5, 6, 0.2}, {6, 7, 1.3}}) {
        // Nodes 0–2 and 4–7 form two components, and node 3 has no edges.
        split[e.i * 8 + e.j] = split[e.j * 8 + e.i] = e.weight;
    }
    compare("disconnected", split, 8);
    // Triangles of W that differ: the bridge must read the entries the method reads.
    std::vector<double> lopsided = softplus_weights(12, 3, 2.0);
    // Scaling every fifth flat index hits (1,8) at index 20 but not (8,1) at index 97, so the two
    // triangles differ.
    for (std::size_t e = 0; e < lopsided.size(); e += 5) lopsided[e] *= 1.5;
    compare("asymmetric", lopsided, 12);

    // A NaN weight isolates its node; the sort and signs still finish.
    std::vector<double> poisoned = softplus_weights(5, 11, 1.0);
    // Only (1,3) is set to NaN, which makes row 1's degree NaN and isolates node 1.
    poisoned[1 * 5 + 3] = std::numeric_limits<double>::quiet_NaN();
    compare("NaN weight", poisoned, 5);

    std::vector<double> values(4), vectors(16);
    ssgf::SpectralBridge bridge(4);
    bridge.compute_eigenpairs(std::vector<double>(16, 0.0), values, vectors);
    std::vector<double> identity(16, 0.0);
    for (std::size_t i = 0; i < 4; ++i) identity[i * 4 + i] = 1.0;
    check(same_bits(values, std::vector<double>(4, 0.0)) && same_bits(vectors, identity),
          "zero weights: zero spectrum, identity eigenvectors");
}

// FNV-1a over the bytes of each array in turn.
std::uint64_t digest(std::initializer_list<const std::vector<double>*> arrays) {
    // The standard 64-bit FNV-1a offset basis and prime, applied to the bytes in their memory
    // order.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::vector<double>* array : arrays) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(array->data());
        for (std::size_t i = 0; i < array->size() * sizeof(double); ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
    }
    return hash;
}

// The same bits on every processor and at every vector width: digests of the eigenpairs found on x86-64, for
// weights drawn straight from the generator (a library exp or log may round differently elsewhere), over two
// decompositions so that the sign alignment takes part.
void fixed_bits() {
    struct Case {
        std::size_t n;
        std::uint64_t expected;
    };
    for (const Case& c : {Case{5, 0x50425a6efe78c930ULL}, Case{33, 0xaabc47da9adebd5eULL}}) {
        const std::size_t n = c.n;
        physics::XorShift64 rng(n);
        std::vector<double> w(n * n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            // Only the upper triangle is drawn and then mirrored, leaving the diagonal at zero.
            for (std::size_t j = i + 1; j < n; ++j) w[i * n + j] = w[j * n + i] = rng.next_f64();
        }
        ssgf::SpectralBridge bridge(n);
        std::vector<double> values(n), vectors(n * n), next_values(n), next_vectors(n * n);
        bridge.compute_eigenpairs(w, values, vectors);
        // A uniform scaling changes the matrix only slightly, so the second call takes the
        // previous-sign path.
        for (double& x : w) x *= 1.01;
        bridge.compute_eigenpairs(w, next_values, next_vectors);
        const std::uint64_t found = digest({&values, &vectors, &next_values, &next_vectors});
        check(found == c.expected, "eigenpairs of x86-64, n=" + std::to_string(n));
    }
}

void decoder() {
    const std::vector<double> z = {25.0, -25.0, 0.0};
    // Filling with -1 shows that every entry, the diagonal included, is overwritten.
    std::vector<double> w(9, -1.0);
    ssgf::decode_gram_softplus(z, 3, w);
    // z fills the pairs (0,1), (0,2) and (1,2) in turn, symmetrically. An exact 0 for -25 shows
    // the floor was taken, not a tiny softplus value.
    const std::vector<double> expected = {0.0, 25.0, 0.0, 25.0, 0.0, std::log(2.0), 0.0, std::log(2.0), 0.0};
    check(same_bits(w, expected), "softplus passes 25 through, floors -25 at 0 and maps 0 to ln 2");

    std::vector<double> du_dw(9, 1.0), gradient(3);
    ssgf::softplus_latent_gradient(z, 3, du_dw, gradient);
    // With every du_dw equal to 1, each latent's gradient is the sigmoid of z times the two
    // symmetric entries: 2·1, 2·0 and 2·0.5.
    check(gradient[0] == 2.0 && gradient[1] == 0.0 && gradient[2] == 1.0, "the sigmoid saturates beyond 20");
}

}  // namespace

int main() {
    spectral_bridge();
    fixed_bits();
    decoder();
    // finish returns the exit status, which is non-zero if any check above failed.
    return vexhold::testing::finish("ssgf_test");
}
