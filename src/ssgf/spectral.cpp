#include "ssgf/spectral.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "physics/bounded.hpp"
#include "types/error.hpp"

namespace vexhold::ssgf {
namespace {

constexpr int MAX_SWEEPS = 50;
// Sweeps that skip entries below a fraction of the largest one; later sweeps visit every pair.
constexpr int THRESHOLD_SWEEPS = 4;
constexpr double CONVERGED = 1e-14;
constexpr double ISOLATED_DEGREE = 1e-12;

// One plane rotation applied to two rows: x_r - s (y_r + x_r tau) and y_r + s (x_r - y_r tau). The rows never
// overlap, so a vector of elements is rotated at a time; each element is still computed exactly as written
// (no fused multiply-add), so every vector width gives the same bits.
template <class Lanes>
[[gnu::always_inline]] inline void rotate_lanes(double* x, double* y, std::size_t n, double s, double tau) noexcept {
    constexpr std::size_t width = sizeof(Lanes) / sizeof(double);
    std::size_t r = 0;
    for (; r + width <= n; r += width) {
        Lanes g, h;
        std::memcpy(&g, x + r, sizeof g);
        std::memcpy(&h, y + r, sizeof h);
        const Lanes new_x = g - s * (h + g * tau);
        const Lanes new_y = h + s * (g - h * tau);
        std::memcpy(x + r, &new_x, sizeof new_x);
        std::memcpy(y + r, &new_y, sizeof new_y);
    }
    for (; r < n; ++r) {
        const double g = x[r];
        const double h = y[r];
        x[r] = g - s * (h + g * tau);
        y[r] = h + s * (g - h * tau);
    }
}

using Lanes2 = double __attribute__((vector_size(16)));
using Lanes4 = double __attribute__((vector_size(32)));
using Lanes8 = double __attribute__((vector_size(64)));

// The widest vectors the processor has, chosen once by the loader.
[[gnu::target("default")]] void rotate_rows(double* x, double* y, std::size_t n, double s, double tau) noexcept {
    rotate_lanes<Lanes2>(x, y, n, s, tau);
}
[[gnu::target("avx2")]] void rotate_rows(double* x, double* y, std::size_t n, double s, double tau) noexcept {
    rotate_lanes<Lanes4>(x, y, n, s, tau);
}
[[gnu::target("avx512f")]] void rotate_rows(double* x, double* y, std::size_t n, double s, double tau) noexcept {
    rotate_lanes<Lanes8>(x, y, n, s, tau);
}

// The rotation in the plane (p, q) that zeroes A[p][q] = `apq`, given the diagonal entries A[p][p] and A[q][q].
SpectralBridge::Rotation plan_rotation(std::size_t q, double app, double aqq, double apq) noexcept {
    const double diff = aqq - app;
    double t;
    if (std::fabs(diff) < 1e-300) {
        t = apq > 0.0 ? 1.0 : -1.0;
    } else {
        const double theta = diff / (2.0 * apq);
        const double root = std::sqrt(theta * theta + 1.0);
        // The smaller root of t^2 + 2 theta t - 1 = 0, in the form that does not cancel. The sign of theta is
        // unpredictable, so both denominators are formed and one is picked instead of branching.
        const bool up = theta >= 0.0;
        const double denominator = up ? theta + root : root - theta;
        t = (up ? 1.0 : -1.0) / denominator;
    }
    const double c = 1.0 / std::sqrt(t * t + 1.0);
    const double s = t * c;
    return {q, s, s / (1.0 + c), app - t * apq, aqq + t * apq};
}

}  // namespace

SpectralBridge::SpectralBridge(std::size_t n, bool no_alignment)
    : n_(physics::checked_field_order(n)), no_alignment_(no_alignment), stride_(n + 1), dinv_(n), work_(n * stride_), basis_(n * n),
      sorted_basis_(n * n), previous_basis_(n * n), diagonal_(n), order_(n) {
    block_rotations_.reserve(n);
}

// The Jacobi matrix is stored transposed. The Laplacian's two triangles can differ in the last bit (its
// entries are products taken in different orders), and a rotation reads column p of A before it makes rows
// and columns p and q equal; in the transposed store that column is a contiguous row.
void SpectralBridge::load_laplacian(std::span<const double> w) {
    const std::size_t n = n_;
    for (std::size_t i = 0; i < n; ++i) {
        double degree = 0.0;
        for (std::size_t j = 0; j < n; ++j) degree += w[i * n + j];
        dinv_[i] = degree > ISOLATED_DEGREE ? 1.0 / std::sqrt(degree) : 0.0;
    }
    const std::size_t ld = stride_;
    double* a_t = work_.data();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) a_t[j * ld + i] = -(dinv_[j] * (dinv_[i] * w[i * n + j]));
    }
    for (std::size_t i = 0; i < n; ++i) a_t[i * ld + i] += 1.0;
    // An isolated node (no weight, or a degree that is not a positive number) contributes eigenvalue 0.
    for (std::size_t i = 0; i < n; ++i) {
        if (dinv_[i] != 0.0) continue;
        for (std::size_t j = 0; j < n; ++j) a_t[i * ld + j] = a_t[j * ld + i] = 0.0;
    }
}

void SpectralBridge::apply(std::size_t p, const Rotation& rotation) {
    const std::size_t n = n_;
    const std::size_t q = rotation.q;
    const std::size_t ld = stride_;
    double* a_t = work_.data();
    double* row_p = a_t + p * ld;  // column p of A
    double* row_q = a_t + q * ld;  // column q of A
    // Every r is independent, so all of them are rotated and the four entries at p and q set afterwards.
    rotate_rows(row_p, row_q, n, rotation.s, rotation.tau);
    row_p[p] = rotation.new_pp;
    row_q[q] = rotation.new_qq;
    row_p[q] = 0.0;
    row_q[p] = 0.0;
    // Row q of A follows column q now; row p of A is brought up to date after the last rotation with p.
    for (std::size_t r = 0; r < n; ++r) a_t[r * ld + q] = row_q[r];
    block_rotations_.push_back(rotation);
}

// The rotations with p, in order. Each rotation depends on the one before through A[p][q] and A[p][p] alone,
// so the next one is planned (a chain of divisions and square roots) before the rows of the current one are
// updated, and the processor overlaps the two. The pivot of the next rotation is the very expression the row
// update will store.
void SpectralBridge::rotate_with(std::size_t p, double threshold) {
    const std::size_t n = n_;
    const std::size_t ld = stride_;
    double* a_t = work_.data();
    const auto skipped = [threshold](double apq) { return std::fabs(apq) < threshold; };
    // Before the first rotation with p, A[p][q] sits below the diagonal of the transposed store.
    std::size_t q = p + 1;
    while (q < n && skipped(a_t[q * ld + p])) ++q;
    if (q == n) return;
    Rotation current = plan_rotation(q, a_t[p * ld + p], a_t[q * ld + q], a_t[q * ld + p]);
    while (true) {
        const double* row_p = a_t + p * ld;
        const double* row_q = a_t + current.q * ld;
        std::size_t next = current.q + 1;
        double next_apq = 0.0;
        for (; next < n; ++next) {
            const double g = row_p[next];
            const double h = row_q[next];
            next_apq = g - current.s * (h + g * current.tau);
            if (!skipped(next_apq)) break;
        }
        if (next == n) break;
        const Rotation following = plan_rotation(next, current.new_pp, a_t[next * ld + next], next_apq);
        apply(p, current);
        current = following;
    }
    apply(p, current);
    for (std::size_t r = 0; r < n; ++r) a_t[r * ld + p] = a_t[p * ld + r];
    // V takes the rotations afterwards, in the same order, so that they do not compete with A for the cache.
    double* v_p = basis_.data() + p * n;
    for (const Rotation& rotation : block_rotations_) {
        rotate_rows(v_p, basis_.data() + rotation.q * n, n, rotation.s, rotation.tau);
    }
    block_rotations_.clear();
}

void SpectralBridge::diagonalise() {
    const std::size_t n = n_;
    const std::size_t ld = stride_;
    const double* a_t = work_.data();
    std::fill(basis_.begin(), basis_.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i) basis_[i * n + i] = 1.0;
    const double squared_size = static_cast<double>(n * n);
    for (int sweep = 0; sweep < MAX_SWEEPS; ++sweep) {
        // A[p][q] for p < q sits below the diagonal of the transposed store; a NaN never wins the comparison.
        double largest = 0.0;
        for (std::size_t q = 1; q < n; ++q) {
            for (std::size_t p = 0; p < q; ++p) largest = std::max(largest, std::fabs(a_t[q * ld + p]));
        }
        if (largest < CONVERGED) return;
        const double threshold = sweep < THRESHOLD_SWEEPS ? 0.2 * largest / squared_size : 0.0;
        for (std::size_t p = 0; p + 1 < n; ++p) rotate_with(p, threshold);
    }
}

// Stable ascending order of the clamped diagonal by plain `<`. An insertion sort: it is stable by
// construction and stays well defined when a NaN makes `<` no ordering at all.
void SpectralBridge::sort_eigenpairs(std::span<double> eigenvalues) {
    const std::size_t n = n_;
    for (std::size_t k = 0; k < n; ++k) {
        const double lambda = work_[k * stride_ + k];
        diagonal_[k] = lambda < 0.0 ? 0.0 : lambda;
    }
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t at = k;
        while (at > 0 && diagonal_[k] < diagonal_[order_[at - 1]]) {
            order_[at] = order_[at - 1];
            --at;
        }
        order_[at] = k;
    }
    for (std::size_t t = 0; t < n; ++t) {
        eigenvalues[t] = diagonal_[order_[t]];
        std::copy_n(basis_.begin() + static_cast<std::ptrdiff_t>(order_[t] * n), n,
                    sorted_basis_.begin() + static_cast<std::ptrdiff_t>(t * n));
    }
}

void SpectralBridge::fix_signs() {
    const std::size_t n = n_;
    if (has_previous_ && no_alignment_) return;
    for (std::size_t t = 0; t < n; ++t) {
        double* v = sorted_basis_.data() + t * n;
        bool flip;
        if (has_previous_) {
            // Keep the orientation of the eigenvector found at this position last time.
            const double* previous = previous_basis_.data() + t * n;
            double overlap = 0.0;
            for (std::size_t r = 0; r < n; ++r) overlap += v[r] * previous[r];
            flip = overlap < 0.0;
        } else {
            // With nothing to align to, the first largest component is made positive.
            std::size_t largest = 0;
            for (std::size_t r = 1; r < n; ++r) {
                if (std::fabs(v[r]) > std::fabs(v[largest])) largest = r;
            }
            flip = v[largest] < 0.0;
        }
        if (flip) {
            for (std::size_t r = 0; r < n; ++r) v[r] = -v[r];
        }
    }
}

void SpectralBridge::compute_eigenpairs(std::span<const double> w, std::span<double> eigenvalues,
                                        std::span<double> eigenvectors) {
    const std::size_t n = n_;
    if (w.size() != n * n || eigenvalues.size() != n || eigenvectors.size() != n * n) {
        throw InternalFault("spectral bridge called with matrices of another size");
    }
    load_laplacian(w);
    diagonalise();
    sort_eigenpairs(eigenvalues);
    fix_signs();
    for (std::size_t t = 0; t < n; ++t) {
        for (std::size_t r = 0; r < n; ++r) eigenvectors[r * n + t] = sorted_basis_[t * n + r];
    }
    sorted_basis_.swap(previous_basis_);
    has_previous_ = true;
}

double fiedler_value(std::span<const double> eigenvalues) noexcept {
    return eigenvalues.size() >= 2 ? eigenvalues[1] : 0.0;
}

double spectral_gap(std::span<const double> eigenvalues) noexcept {
    // "Not below" lets a NaN lambda_2 through, so its NaN reaches the ratio.
    if (eigenvalues.size() < 3 || eigenvalues[2] < 1e-12) return 0.0;
    return eigenvalues[1] / eigenvalues[2];
}

bool eigenvalues_ordered(std::span<const double> eigenvalues) noexcept {
    for (std::size_t k = 0; k + 1 < eigenvalues.size(); ++k) {
        if (!(eigenvalues[k] <= eigenvalues[k + 1] + 1e-10)) return false;
    }
    return true;
}

}  // namespace vexhold::ssgf
