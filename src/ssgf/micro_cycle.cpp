/*
 * Advances the oscillator phases in place by Euler steps. Each step builds the pairwise sine table
 * from the current phases once. It dots each node's rows of K, W and the optional PGBO field
 * against that table, adds the natural frequency, the cosine field term and Gaussian noise, and
 * only then moves the phases.
 */
#include "ssgf/micro_cycle.hpp"

#include <cmath>

namespace vexhold::ssgf {

// n is taken from omega's length; with PGBO disabled the gain is zero, so a supplied field is
// still dotted but adds nothing.
MicroCycleEngine::MicroCycleEngine(std::vector<double> omega, std::vector<double> k, double noise_amp,
                                   bool pgbo_enabled, std::uint64_t seed)
    : omega_(std::move(omega)), k_(std::move(k)), dtheta_(omega_.size(), 0.0),
      sin_table_(omega_.size() * omega_.size(), 0.0), n_(omega_.size()), noise_amp_(noise_amp),
      pgbo_gain_(pgbo_enabled ? PGBO_GAIN : 0.0), rng_(seed) {}

void MicroCycleEngine::run(std::span<double> theta, std::span<const double> w, std::span<const double> field,
                           std::uint64_t steps) {
    for (std::uint64_t k = 0; k < steps; ++k) step(theta, w, field);
}

void MicroCycleEngine::step(std::span<double> theta, std::span<const double> w, std::span<const double> field) {
    const std::size_t n = n_;
    physics::pairwise_sines(theta.data(), n, sin_table_.data());
    const double* sines = sin_table_.data();
    // The noise sits inside the velocity, so a micro step moves a phase by dt * sqrt(dt) * noise_amp * g.
    const double noise_scale = std::sqrt(DT) * noise_amp_;
    // With noise_amp 0.02 and DT 0.001, noise_scale is about 6.3e-4, so a draw g moves a phase by
    // about 6.3e-7 g per step.
    for (std::size_t i = 0; i < n; ++i) {
        const double* row = sines + i * n;
        const double kc = physics::row_dot(k_.data() + i * n, row, n);
        const double wc = physics::row_dot(w.data() + i * n, row, n);
        const double hc = field.empty() ? 0.0 : physics::row_dot(field.data() + i * n, row, n);
        // Two uniform draws per node and step, whatever the noise amplitude.
        const double g = rng_.next_gaussian();
        dtheta_[i] = (omega_[i] + kc) + W_GAIN * wc + pgbo_gain_ * hc + FIELD_PRESSURE * std::cos(theta[i]) +
                     noise_scale * g;
    }
    // Every velocity is computed from the same old phases before any phase moves.
    for (std::size_t i = 0; i < n; ++i) theta[i] = physics::wrap_phase(theta[i] + DT * dtheta_[i]);
}

}  // namespace vexhold::ssgf
