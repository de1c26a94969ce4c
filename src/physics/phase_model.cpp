/*
 * Builds the fixed inter-layer coupling matrix and draws Gaussians and a wall-clock seed. It
 * computes circular moments of a phase vector, from which the order parameter is the capped
 * resultant length, wraps phases, and creates the phase model's initial state.
 */
#include "physics/phase_model.hpp"

#include <cmath>
#include <ctime>

#include "numeric/rules.hpp"

namespace vexhold::physics {

// Couplings decay with layer distance as 0.45 * exp(-0.3 d), so adjacent layers get about 0.333,
// and each listed pair overwrites both directions. Every entry is already symmetric, so averaging
// only zeroes the diagonal.
CouplingMatrix build_knm_matrix() {
    constexpr std::size_t n = N_LAYERS;
    CouplingMatrix k{};
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            if (a == b) continue;
            double distance = static_cast<double>(a > b ? a - b : b - a);
            k[a * n + b] = 0.45 * std::exp(distance * -0.3);
        }
    }
    struct Pair {
        std::size_t a, b;
        double value;
    };
    constexpr Pair fixed[] = {{0, 1, 0.302}, {1, 2, 0.201}, {2, 3, 0.252}, {3, 4, 0.154}, {4, 6, 0.15}, {0, 15, 0.05}};
    for (const Pair& p : fixed) {
        k[p.a * n + p.b] = p.value;
        k[p.b * n + p.a] = p.value;
    }
    CouplingMatrix symmetric = k;
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            symmetric[a * n + b] = a == b ? 0.0 : (k[a * n + b] + k[b * n + a]) * 0.5;
        }
    }
    return symmetric;
}

double XorShift64::next_gaussian() noexcept {
    double u1 = next_f64();
    double u2 = next_f64();
    // A zero draw would make the logarithm -inf; the floor keeps the value finite (at most about 37.2).
    return std::sqrt(-2.0 * std::log(numeric::max(u1, 1e-300))) * std::cos(TWO_PI * u2);
}

std::uint64_t wall_clock_seed() noexcept {
    timespec now{};
    // Falls back to a seed of 0 when the clock fails or reads before the epoch; the nanosecond
    // product wraps modulo 2^64.
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(now.tv_nsec);
}

CircularMoments circular_moments(std::span<const double> theta) noexcept {
    double s = 0.0, c = 0.0, s2 = 0.0, c2 = 0.0;
    for (double x : theta) {
        const double sx = std::sin(x);
        const double cx = std::cos(x);
        s += sx;
        c += cx;
        s2 += sx * sx;
        c2 += cx * cx;
    }
    // An empty span divides 0 by 0 and gives NaN moments; order_parameter turns a count of 0 into
    // 0.0.
    const double len = static_cast<double>(theta.size());
    return {s / len, c / len, s2 / len, c2 / len};
}

double CircularMoments::resultant_length() const noexcept {
    const double r = std::sqrt(mean_sin * mean_sin + mean_cos * mean_cos);
    // Rounding can push the length slightly above 1, hence the cap.
    return r > 1.0 ? 1.0 : r;
}

double order_parameter(std::span<const double> theta) noexcept {
    return order_parameter(circular_moments(theta), theta.size());
}

double order_parameter(const CircularMoments& moments, std::size_t count) noexcept {
    return count == 0 ? 0.0 : moments.resultant_length();
}

double wrap_phase(double x) noexcept {
    double r = std::fmod(x, TWO_PI);
    // fmod keeps the sign of x, so negatives are lifted: -1 wraps to about 5.283.
    return r < 0.0 ? r + TWO_PI : r;
}

UPDEState UPDEState::create(std::vector<double> theta) {
    UPDEState state;
    state.dtheta_dt.assign(theta.size(), 0.0);
    state.r_global = order_parameter(theta);
    // The move comes last because r_global is computed from theta first.
    state.theta = std::move(theta);
    return state;
}

}  // namespace vexhold::physics
