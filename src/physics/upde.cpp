#include "physics/upde.hpp"

#include <cmath>

#include "numeric/rules.hpp"
#include "types/error.hpp"

namespace vexhold::physics {

UPDEStepper::UPDEStepper(double dt, double field_pressure, double noise_amplitude)
    : UPDEStepper(dt, field_pressure, noise_amplitude, XorShift64(wall_clock_seed())) {}

UPDEStepper::UPDEStepper(double dt, double field_pressure, double noise_amplitude, XorShift64 rng)
    : knm_(build_knm_matrix()), dt_(dt), field_pressure_(field_pressure), noise_amplitude_(noise_amplitude),
      rng_(rng) {}

UPDEState UPDEStepper::run(std::span<const double> theta, std::uint64_t n_steps) {
    UPDEState state = UPDEState::create(std::vector<double>(theta.begin(), theta.end()));
    if (n_steps == 0) return state;
    // The generator runs on a copy that is kept only when every step succeeds.
    XorShift64 rng = rng_;
    std::vector<double> next(N_LAYERS);
    for (std::uint64_t k = 0; k < n_steps; ++k) step(state, next, rng);
    // Only the last step's order parameter is ever seen, so it is computed once, after the loop.
    state.r_global = order_parameter(state.theta);
    state.step_count = n_steps;
    rng_ = rng;
    return state;
}

void UPDEStepper::step(UPDEState& state, std::vector<double>& next, XorShift64& rng) const {
    constexpr std::size_t n = N_LAYERS;
    const std::vector<double>& theta = state.theta;
    if (theta.size() != n) throw InvalidArgument("theta length mismatch");
    if (!numeric::all_finite(theta)) throw InvalidArgument("input theta contains NaN or Inf");
    std::array<double, n * n> sines;
    pairwise_sines(theta.data(), n, sines.data());
    const double sqrt_dt = std::sqrt(dt_);
    const double noise_scale = sqrt_dt * noise_amplitude_;
    // With a zero noise scale the noise term is a signed zero, which changes the sum only when the drift
    // update itself is zero; otherwise the Gaussian's value is not needed, though its two draws still are.
    const bool silent = noise_scale == 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double coupling = row_dot(knm_.data() + i * n, sines.data() + i * n, n);
        double drift = field_pressure_ * std::cos(theta[i]) + (coupling + DEFAULT_OMEGA[i]);
        double base = theta[i] + drift * dt_;
        double noise;
        if (silent && base != 0.0) {
            rng.next_u64();
            rng.next_u64();
            noise = 0.0;
        } else {
            noise = noise_scale * rng.next_gaussian();
        }
        next[i] = wrap_phase(base + noise);
        state.dtheta_dt[i] = drift;
    }
    state.theta.swap(next);
    state.t += dt_;
}

UPDEState UPDEStepper::create_state(std::vector<double> theta) { return UPDEState::create(std::move(theta)); }

UPDEState UPDEStepper::random_state() {
    XorShift64 rng(wall_clock_seed());
    std::vector<double> theta(N_LAYERS);
    for (double& x : theta) x = rng.next_f64() * TWO_PI;
    return UPDEState::create(std::move(theta));
}

}  // namespace vexhold::physics
