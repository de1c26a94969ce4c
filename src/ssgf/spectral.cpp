#include "ssgf/spectral.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "types/error.hpp"

namespace vexhold::ssgf {
namespace {

constexpr int MAX_SWEEPS = 50;
// Sweeps that skip entries below a fraction of the largest one; later sweeps visit every pair.
constexpr int THRESHOLD_SWEEPS = 4;
constexpr double CONVERGED = 1e-14;
constexpr double ISOLATED_DEGREE = 1e-12;

// One plane rotation applied to two rows: x_r - s (y_r + x_r tau) and y_r + s (x_r - y_r tau). The rows never
// overlap, which lets the loop vectorise; each element is still computed exactly as written.
void rotate_rows(double* __restrict x, double* __restrict y, std::size_t n, double s, double tau) noexcept {
    for (std::size_t r = 0; r < n; ++r) {
        const double g = x[r];
        const double h = y[r];
        x[r] = g - s * (h + g * tau);
        y[r] = h + s * (g - h * tau);
    }
}

// n comes from the host: refuse one whose n x n scratch could not even be addressed.
std::size_t checked_size(std::size_t n) {
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max() / sizeof(double);
    if (n != 0 && n > most / n) throw InvalidArgument("n is too large for an n x n matrix: " + std::to_string(n));
    return n;
}

}  // namespace

SpectralBridge::SpectralBridge(std::size_t n, bool no_alignment)
    : n_(checked_size(n)), no_alignment_(no_alignment), dinv_(n), work_(n * n), basis_(n * n),
      sorted_basis_(n * n), previous_basis_(n * n), diagonal_(n), order_(n) {}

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
    double* a_t = work_.data();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) a_t[j * n + i] = -(dinv_[j] * (dinv_[i] * w[i * n + j]));
    }
    for (std::size_t i = 0; i < n; ++i) a_t[i * n + i] += 1.0;
    // An isolated node (no weight, or a degree that is not a positive number) contributes eigenvalue 0.
    for (std::size_t i = 0; i < n; ++i) {
        if (dinv_[i] != 0.0) continue;
        for (std::size_t j = 0; j < n; ++j) a_t[i * n + j] = a_t[j * n + i] = 0.0;
    }
}

void SpectralBridge::rotate(std::size_t p, std::size_t q) {
    const std::size_t n = n_;
    double* a_t = work_.data();
    double* row_p = a_t + p * n;  // column p of A
    double* row_q = a_t + q * n;  // column q of A
    const double apq = row_q[p];
    const double app = row_p[p];
    const double aqq = row_q[q];
    const double diff = aqq - app;
    double t;
    if (std::fabs(diff) < 1e-300) {
        t = apq > 0.0 ? 1.0 : -1.0;
    } else {
        const double theta = diff / (2.0 * apq);
        const double root = std::sqrt(theta * theta + 1.0);
        // The smaller root of t^2 + 2 theta t - 1 = 0, in the form that does not cancel.
        t = theta >= 0.0 ? 1.0 / (theta + root) : -1.0 / (root - theta);
    }
    const double new_pp = app - t * apq;
    const double new_qq = aqq + t * apq;
    const double c = 1.0 / std::sqrt(t * t + 1.0);
    const double s = t * c;
    const double tau = s / (1.0 + c);

    // Every r is independent, so all of them are rotated and the four entries at p and q set afterwards.
    rotate_rows(row_p, row_q, n, s, tau);
    row_p[p] = new_pp;
    row_q[q] = new_qq;
    row_p[q] = 0.0;
    row_q[p] = 0.0;
    for (std::size_t r = 0; r < n; ++r) {
        a_t[r * n + p] = row_p[r];
        a_t[r * n + q] = row_q[r];
    }
    rotate_rows(basis_.data() + p * n, basis_.data() + q * n, n, s, tau);
}

void SpectralBridge::diagonalise() {
    const std::size_t n = n_;
    const double* a_t = work_.data();
    std::fill(basis_.begin(), basis_.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i) basis_[i * n + i] = 1.0;
    const double squared_size = static_cast<double>(n * n);
    for (int sweep = 0; sweep < MAX_SWEEPS; ++sweep) {
        // A[p][q] for p < q sits below the diagonal of the transposed store; a NaN never wins the comparison.
        double largest = 0.0;
        for (std::size_t q = 1; q < n; ++q) {
            for (std::size_t p = 0; p < q; ++p) largest = std::max(largest, std::fabs(a_t[q * n + p]));
        }
        if (largest < CONVERGED) return;
        const double threshold = sweep < THRESHOLD_SWEEPS ? 0.2 * largest / squared_size : 0.0;
        for (std::size_t p = 0; p + 1 < n; ++p) {
            for (std::size_t q = p + 1; q < n; ++q) {
                if (std::fabs(a_t[q * n + p]) < threshold) continue;
                rotate(p, q);
            }
        }
    }
}

// Stable ascending order of the clamped diagonal by plain `<`. An insertion sort: it is stable by
// construction and stays well defined when a NaN makes `<` no ordering at all.
void SpectralBridge::sort_eigenpairs(std::span<double> eigenvalues) {
    const std::size_t n = n_;
    for (std::size_t k = 0; k < n; ++k) {
        const double lambda = work_[k * n + k];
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
        throw std::logic_error("spectral bridge called with matrices of another size");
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
