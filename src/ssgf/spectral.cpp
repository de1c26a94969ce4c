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
// Doubles in a cache line: the unit of the store's layout.
constexpr std::size_t LINE = 8;

std::size_t whole_lines(std::size_t n) noexcept { return (n + LINE - 1) / LINE * LINE; }

std::size_t jacobi_stride(std::size_t n) noexcept { return (whole_lines(n) / LINE | 1) * LINE; }

// Two doubles a vector: SSE2 on x86-64, NEON on 64-bit ARM, pairs of scalars where the processor has neither.
// Each element is computed exactly as the scalar formula is written (no fused multiply-add), so every width
// gives the same bits.
struct Vec128 {
    using Lanes = double __attribute__((vector_size(16)));
    using Mask = long long __attribute__((vector_size(16)));
    static constexpr std::size_t WIDTH = 2;
    static constexpr Mask LANES = {0, 1};
};

// `a` where the sign test `x >= 0` holds, else `b`, by a vector compare and blend: the sign of theta is
// unpredictable, and a mispredicted branch on it would throw away the updates the processor runs alongside
// the chain of divisions and square roots.
[[gnu::always_inline]] inline double pick_by_sign(double x, double a, double b) noexcept {
    using Pair = double __attribute__((vector_size(16)));
    const Pair chosen = Pair{x, x} >= 0.0 ? Pair{a, a} : Pair{b, b};
    return chosen[0];
}

// Fixes `x` as computed at this point of the program, so that work placed after it cannot be moved before it.
// The value stays in a floating-point register where the processor's constraint for one is known.
[[gnu::always_inline]] inline void settle(double& x) noexcept {
#if defined(__x86_64__)
    asm volatile("" : "+x"(x)::"memory");
#elif defined(__aarch64__)
    asm volatile("" : "+w"(x)::"memory");
#else
    asm volatile("" : "+m"(x)::"memory");
#endif
}

// The rotation in the plane (p, q) that zeroes A[p][q] = `apq`, given the diagonal entries A[p][p] and A[q][q].
// The plan is a chain of divisions and square roots, each link waiting for the one before; `between(k)` runs
// after link k (0 to 3), so that a caller can place independent work where the processor finds it while the
// next link is computed.
template <class Between>
[[gnu::always_inline]] inline SpectralBridge::Rotation plan_rotation(std::size_t q, double app, double aqq, double apq,
                                                                     Between&& between) noexcept {
    const double diff = aqq - app;
    double theta = diff / (2.0 * apq);
    settle(theta);
    between(0);
    double root = std::sqrt(theta * theta + 1.0);
    settle(root);
    between(1);
    // The smaller root of t^2 + 2 theta t - 1 = 0, in the form that does not cancel; with equal diagonal
    // entries, +-1.
    double t = std::fabs(diff) < 1e-300
                   ? (apq > 0.0 ? 1.0 : -1.0)
                   : pick_by_sign(theta, 1.0, -1.0) / pick_by_sign(theta, theta + root, root - theta);
    settle(t);
    between(2);
    double c = 1.0 / std::sqrt(t * t + 1.0);
    settle(c);
    between(3);
    const double s = t * c;
    return {q, s, s / (1.0 + c), app - t * apq, aqq + t * apq};
}

[[gnu::always_inline]] inline SpectralBridge::Rotation plan_rotation(std::size_t q, double app, double aqq,
                                                                     double apq) noexcept {
    return plan_rotation(q, app, aqq, apq, [](int) __attribute__((always_inline)) {});
}

// The Jacobi matrix A stored transposed (row x holds column x of A, rows `stride` apart) and the rotations V
// (row t holds column t of V, rows `rows` apart), both starting on cache lines.
struct JacobiStore {
    double* a_t;
    double* basis;
    std::size_t n;
    std::size_t rows;  // n rounded up to whole lines
    std::size_t stride;
};

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// One sweep of the cyclic Jacobi method over all pairs (p, q), p < q, in order.
//
// A rotation reads column q of A, so the new column q is also copied into row q (entry q of every other
// column). The processor hands a stored value to a later load only when the load is no wider than the store:
// a vector load over an entry stored alone waits until that store has left the processor, and with it every
// rotation behind. So the columns of the store are written only in whole vectors, and the copy skips the two
// columns the next rotation reads: column p, whose entry q the rotation sets itself, and the next pivot's
// column, whose entry q the next rotation takes straight from column q instead.
template <class R>
class Sweep {
public:
    Sweep(const JacobiStore& store, double threshold, std::vector<SpectralBridge::Rotation>& rotations) noexcept
        : m_(store), threshold_(threshold), rotations_(rotations) {}

    [[gnu::always_inline]] void run() noexcept {
        // With few vectors per column there is too little update to spread over the plan.
        if (m_.rows < 4 * WIDTH) {
            for (std::size_t p = 0; p + 1 < m_.n; ++p) rotate_with<false>(p);
        } else {
            for (std::size_t p = 0; p + 1 < m_.n; ++p) rotate_with<true>(p);
        }
    }

private:
    using Lanes = typename R::Lanes;
    static constexpr std::size_t WIDTH = R::WIDTH;

    [[gnu::always_inline]] bool skipped(double apq) const noexcept { return std::fabs(apq) < threshold_; }

    // The rotations with p, in order. Each depends on the one before through A[p][q] and A[p][p] alone: it is
    // planned while the one before is applied.
    template <bool SPREAD>
    [[gnu::always_inline]] void rotate_with(std::size_t p) noexcept {
        const std::size_t n = m_.n;
        const std::size_t stride = m_.stride;
        const double* a_t = m_.a_t;
        // Before the first rotation with p, A[p][q] sits below the diagonal of the transposed store.
        std::size_t q = p + 1;
        while (q < n && skipped(a_t[q * stride + p])) ++q;
        if (q == n) return;
        SpectralBridge::Rotation current =
            plan_rotation(q, a_t[p * stride + p], a_t[q * stride + q], a_t[q * stride + p]);
        std::size_t previous = NONE;
        while (true) {
            // The pivot of the next rotation is the very expression the column update will store.
            const double* column_p = a_t + p * stride;
            const double* column_q = a_t + current.q * stride;
            std::size_t next = current.q + 1;
            double next_apq = 0.0;
            for (; next < n; ++next) {
                const double g = column_p[next];
                const double h = column_q[next];
                next_apq = g - current.s * (h + g * current.tau);
                if (!skipped(next_apq)) break;
            }
            if (next == n) break;
            SpectralBridge::Rotation following;
            if constexpr (SPREAD) {
                following = plan_while_applying(p, next, a_t[next * stride + next], next_apq, current, previous);
            } else {
                following = plan_rotation(next, current.new_pp, a_t[next * stride + next], next_apq);
                apply(p, current, previous, next, 0, m_.rows);
                rotations_.push_back(current);
            }
            previous = current.q;
            current = following;
        }
        apply(p, current, previous, NONE, 0, m_.rows);
        rotations_.push_back(current);
        mirror_column(p);
        rotate_basis(p);
    }

    // Plans the rotation that zeroes A[p][q] = `apq` (A[q][q] = `aqq`) while `current` is applied: a quarter of
    // the column update after each link of the plan.
    [[gnu::always_inline]] SpectralBridge::Rotation plan_while_applying(std::size_t p, std::size_t q, double aqq,
                                                                        double apq,
                                                                        const SpectralBridge::Rotation& current,
                                                                        std::size_t previous) noexcept {
        const std::size_t part = (m_.rows / WIDTH + 3) / 4 * WIDTH;
        const auto between = [&](int link) __attribute__((always_inline)) {
            const std::size_t from = std::min(link * part, m_.rows);
            const std::size_t to = link == 3 ? m_.rows : std::min(from + part, m_.rows);
            apply(p, current, previous, q, from, to);
        };
        const SpectralBridge::Rotation planned = plan_rotation(q, current.new_pp, aqq, apq, between);
        rotations_.push_back(current);
        return planned;
    }

    // Entries [from, to) of columns p and q (whole vectors): x_r - s (y_r + x_r tau) and y_r + s (x_r - y_r tau),
    // the four entries at p and q set, and column q copied into row q except in columns p and `next`. Entry
    // `previous` of column q (the pivot rotated just before) was not copied there and comes from that column.
    [[gnu::always_inline]] void apply(std::size_t p, const SpectralBridge::Rotation& rotation, std::size_t previous,
                                      std::size_t next, std::size_t from, std::size_t to) noexcept {
        const std::size_t q = rotation.q;
        const std::size_t stride = m_.stride;
        const double s = rotation.s;
        const double tau = rotation.tau;
        double* a_t = m_.a_t;
        double* column_p = a_t + p * stride;
        double* column_q = a_t + q * stride;
        double* row_q = a_t + q;
        for (std::size_t r = from; r < to; r += WIDTH) {
            Lanes g, h;
            std::memcpy(&g, column_p + r, sizeof g);
            std::memcpy(&h, column_q + r, sizeof h);
            const auto lane = R::LANES + static_cast<long long>(r);
            if (previous - r < WIDTH) h = lane == static_cast<long long>(previous) ? a_t[previous * stride + q] : h;
            Lanes new_p = g - s * (h + g * tau);
            Lanes new_q = h + s * (g - h * tau);
            if (p - r < WIDTH) {
                new_p = lane == static_cast<long long>(p) ? rotation.new_pp : new_p;
                new_q = lane == static_cast<long long>(p) ? 0.0 : new_q;
            }
            if (q - r < WIDTH) {
                new_p = lane == static_cast<long long>(q) ? 0.0 : new_p;
                new_q = lane == static_cast<long long>(q) ? rotation.new_qq : new_q;
            }
            std::memcpy(column_p + r, &new_p, sizeof new_p);
            std::memcpy(column_q + r, &new_q, sizeof new_q);
            if (p - r < WIDTH || next - r < WIDTH) {
#pragma GCC unroll 8
                for (std::size_t i = 0; i < WIDTH; ++i) {
                    if (r + i != p && r + i != next) row_q[(r + i) * stride] = new_q[i];
                }
            } else {
#pragma GCC unroll 8
                for (std::size_t i = 0; i < WIDTH; ++i) row_q[(r + i) * stride] = new_q[i];
            }
        }
    }

    // Row p of A takes column p, which the rotations with p have left final; whole vectors again.
    [[gnu::always_inline]] void mirror_column(std::size_t p) noexcept {
        const std::size_t at = p / WIDTH * WIDTH;
        const auto lane = R::LANES + static_cast<long long>(at);
        const double* column_p = m_.a_t + p * m_.stride;
        for (std::size_t x = 0; x < m_.n; ++x) {
            double* row = m_.a_t + x * m_.stride + at;
            Lanes v;
            std::memcpy(&v, row, sizeof v);
            v = lane == static_cast<long long>(p) ? column_p[x] : v;
            std::memcpy(row, &v, sizeof v);
        }
    }

    // The rotations with p applied to V in order. Up to eight vectors of column p of V stay in registers across
    // all of them, so each rotation loads and stores column q alone.
    [[gnu::always_inline]] void rotate_basis(std::size_t p) noexcept {
        constexpr std::size_t held = 8;
        double* v_p = m_.basis + p * m_.rows;
        std::size_t r = 0;
        for (; r + held * WIDTH <= m_.rows; r += held * WIDTH) {
            Lanes g[held];
#pragma GCC unroll 8
            for (std::size_t i = 0; i < held; ++i) std::memcpy(&g[i], v_p + r + i * WIDTH, sizeof g[i]);
            for (const SpectralBridge::Rotation& rotation : rotations_) {
                double* v_q = m_.basis + rotation.q * m_.rows + r;
#pragma GCC unroll 8
                for (std::size_t i = 0; i < held; ++i) {
                    Lanes h;
                    std::memcpy(&h, v_q + i * WIDTH, sizeof h);
                    const Lanes new_h = h + rotation.s * (g[i] - h * rotation.tau);
                    g[i] = g[i] - rotation.s * (h + g[i] * rotation.tau);
                    std::memcpy(v_q + i * WIDTH, &new_h, sizeof new_h);
                }
            }
#pragma GCC unroll 8
            for (std::size_t i = 0; i < held; ++i) std::memcpy(v_p + r + i * WIDTH, &g[i], sizeof g[i]);
        }
        for (; r < m_.rows; r += WIDTH) {
            Lanes g;
            std::memcpy(&g, v_p + r, sizeof g);
            for (const SpectralBridge::Rotation& rotation : rotations_) {
                double* v_q = m_.basis + rotation.q * m_.rows + r;
                Lanes h;
                std::memcpy(&h, v_q, sizeof h);
                const Lanes new_h = h + rotation.s * (g - h * rotation.tau);
                g = g - rotation.s * (h + g * rotation.tau);
                std::memcpy(v_q, &new_h, sizeof new_h);
            }
            std::memcpy(v_p + r, &g, sizeof g);
        }
        rotations_.clear();
    }

    const JacobiStore m_;
    const double threshold_;
    std::vector<SpectralBridge::Rotation>& rotations_;
};

#if defined(__x86_64__) && defined(__ELF__)
struct Vec256 {
    using Lanes = double __attribute__((vector_size(32)));
    using Mask = long long __attribute__((vector_size(32)));
    static constexpr std::size_t WIDTH = 4;
    static constexpr Mask LANES = {0, 1, 2, 3};
};
struct Vec512 {
    using Lanes = double __attribute__((vector_size(64)));
    using Mask = long long __attribute__((vector_size(64)));
    static constexpr std::size_t WIDTH = 8;
    static constexpr Mask LANES = {0, 1, 2, 3, 4, 5, 6, 7};
};

// One sweep over all pairs, with the widest vectors the processor has, chosen once by the loader (an ELF
// indirect function).
[[gnu::target("default")]] void sweep_pairs(const JacobiStore& m, double threshold,
                                            std::vector<SpectralBridge::Rotation>& rotations) noexcept {
    Sweep<Vec128>(m, threshold, rotations).run();
}
[[gnu::target("avx2")]] void sweep_pairs(const JacobiStore& m, double threshold,
                                         std::vector<SpectralBridge::Rotation>& rotations) noexcept {
    Sweep<Vec256>(m, threshold, rotations).run();
}
[[gnu::target("avx512f")]] void sweep_pairs(const JacobiStore& m, double threshold,
                                            std::vector<SpectralBridge::Rotation>& rotations) noexcept {
    Sweep<Vec512>(m, threshold, rotations).run();
}
#else
// One sweep over all pairs, two doubles at a time: the width every 64-bit processor's vectors hold.
void sweep_pairs(const JacobiStore& m, double threshold, std::vector<SpectralBridge::Rotation>& rotations) noexcept {
    Sweep<Vec128>(m, threshold, rotations).run();
}
#endif

}  // namespace

SpectralBridge::SpectralBridge(std::size_t n)
    : n_(physics::checked_field_order(n)), padded_(whole_lines(n)),
      stride_(physics::checked_field_order(jacobi_stride(n))), dinv_(n), work_(padded_ * stride_),
      basis_(n * padded_), sorted_basis_(n * n), previous_basis_(n * n), diagonal_(n), order_(n) {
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
    const std::size_t stride = stride_;
    double* a_t = work_.data();
    std::fill(work_.begin(), work_.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) a_t[j * stride + i] = -(dinv_[j] * (dinv_[i] * w[i * n + j]));
    }
    for (std::size_t i = 0; i < n; ++i) a_t[i * stride + i] += 1.0;
    // An isolated node (no weight, or a degree that is not a positive number) contributes eigenvalue 0.
    for (std::size_t i = 0; i < n; ++i) {
        if (dinv_[i] != 0.0) continue;
        for (std::size_t j = 0; j < n; ++j) a_t[i * stride + j] = a_t[j * stride + i] = 0.0;
    }
}

void SpectralBridge::diagonalise() {
    const std::size_t n = n_;
    const std::size_t stride = stride_;
    const double* a_t = work_.data();
    std::fill(basis_.begin(), basis_.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i) basis_[i * padded_ + i] = 1.0;
    const JacobiStore store{work_.data(), basis_.data(), n, padded_, stride};
    const double squared_size = static_cast<double>(n * n);
    for (int sweep = 0; sweep < MAX_SWEEPS; ++sweep) {
        // A[p][q] for p < q sits below the diagonal of the transposed store; a NaN never wins the comparison.
        double largest = 0.0;
        for (std::size_t q = 1; q < n; ++q) {
            for (std::size_t p = 0; p < q; ++p) largest = std::max(largest, std::fabs(a_t[q * stride + p]));
        }
        if (largest < CONVERGED) return;
        const double threshold = sweep < THRESHOLD_SWEEPS ? 0.2 * largest / squared_size : 0.0;
        sweep_pairs(store, threshold, block_rotations_);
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
        std::copy_n(basis_.begin() + static_cast<std::ptrdiff_t>(order_[t] * padded_), n,
                    sorted_basis_.begin() + static_cast<std::ptrdiff_t>(t * n));
    }
}

void SpectralBridge::fix_signs() {
    const std::size_t n = n_;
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
