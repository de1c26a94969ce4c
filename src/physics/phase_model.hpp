#pragma once
// The fixed data and small rules shared by the phase engines and the geometry engine: the layer count, the
// default natural frequencies and coupling matrix, the generator, the order parameter and the phase wrap.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vexhold::physics {

inline constexpr std::size_t N_LAYERS = 16;
inline constexpr double TWO_PI = 6.283185307179586;
inline constexpr double PI = 3.141592653589793;

// Natural angular frequencies of the 16 layers, in layer order.
inline constexpr std::array<double, N_LAYERS> DEFAULT_OMEGA = {
    1.329, 251.327, 0.628, 31.416, 6.283, 49.199, 3.142, 0.105,
    1.571, 0.942,   0.209, 0.042,  0.013, 0.006,  0.003, 0.991,
};

using CouplingMatrix = std::array<double, N_LAYERS * N_LAYERS>;

// The default 16 x 16 coupling matrix, row-major: exponential decay with layer distance, six fixed
// near-neighbour pairs, symmetric with a zero diagonal.
CouplingMatrix build_knm_matrix();

// The state that replaces seed 0 of XorShift64: a zero state would stay zero forever.
inline constexpr std::uint64_t XORSHIFT_FALLBACK_STATE = 0xdeadbeefcafebabeULL;

// Marsaglia's xorshift with shifts 13, 7, 17.
class XorShift64 {
public:
    explicit XorShift64(std::uint64_t seed) noexcept : state_(seed == 0 ? XORSHIFT_FALLBACK_STATE : seed) {}

    std::uint64_t next_u64() noexcept {
        std::uint64_t x = state_;
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        state_ = x;
        return x;
    }

    // The top 53 bits as a fraction in [0, 1).
    double next_f64() noexcept { return static_cast<double>(next_u64() >> 11) * 0x1p-53; }

    // Box-Muller, cosine branch only; both uniforms are always consumed, the log one first.
    double next_gaussian() noexcept;

    std::uint64_t state() const noexcept { return state_; }

private:
    std::uint64_t state_;
};

// Nanoseconds since the Unix epoch on the real-time clock, low 64 bits; 0 before the epoch.
std::uint64_t wall_clock_seed() noexcept;

// The phases as points on the unit circle: the means of their sines and cosines (together the mean of
// e^(i theta)) and of the squares of both. Each sum runs in phase order; an empty vector gives 0/0 = NaN.
struct CircularMoments {
    double mean_sin;
    double mean_cos;
    double mean_sin_squared;
    double mean_cos_squared;

    // |mean of e^(i theta)|, capped at 1: rounding can push R of aligned phases just above 1. NaN stays NaN.
    double resultant_length() const noexcept;
};

CircularMoments circular_moments(std::span<const double> theta) noexcept;

// Kuramoto order parameter R = |mean of e^(i theta)|, capped at 1; 0 for an empty vector.
double order_parameter(std::span<const double> theta) noexcept;
// The same R from the moments of `count` phases, for a caller that needs the moments as well.
double order_parameter(const CircularMoments& moments, std::size_t count) noexcept;

// The phase in [0, 2pi): fmod keeps the sign of x, so a negative remainder is moved up by one turn.
double wrap_phase(double x) noexcept;

// sin(theta_j - theta_i) at [i * n + j] for every ordered pair of n phases. The lower triangle is the negated
// upper one: the difference negates exactly and the C library's sin is odd to the last bit, so half the sines
// suffice. The diagonal holds theta_i - theta_i: +0 for a finite phase, which is its own sine, NaN otherwise.
// Inline, so that a caller with a fixed n gets loops of that length.
inline void pairwise_sines(const double* theta, std::size_t n, double* sines) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        sines[i * n + i] = theta[i] - theta[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            const double s = std::sin(theta[j] - theta[i]);
            sines[i * n + j] = s;
            sines[j * n + i] = -s;
        }
    }
}

// The sum of a[j] * b[j] over j < n, in index order from +0.
inline double row_dot(const double* a, const double* b, std::size_t n) noexcept {
    double total = 0.0;
    for (std::size_t j = 0; j < n; ++j) total += a[j] * b[j];
    return total;
}

struct UPDEState {
    std::vector<double> theta;
    std::vector<double> dtheta_dt;
    double t = 0.0;
    double r_global = 0.0;
    std::uint64_t step_count = 0;

    // Takes the phases as they are, without checking them.
    static UPDEState create(std::vector<double> theta);
};

}  // namespace vexhold::physics
