/*
 * Reads phases, spectrum, weights and controller and observer state from one SSGFEngine and packs
 * them into an AudioMapping, without changing the engine. The frequency and angle fields come from
 * individual phases. They fall back to fixed defaults when the engine has too few nodes to supply
 * those phases.
 */
#include "ssgf/audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "physics/l16.hpp"
#include "physics/phase_model.hpp"

namespace vexhold::ssgf {
namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
// Entries of W at or below this weight do not count as edges of the geometry.
constexpr double EDGE_WEIGHT = 0.01;

// Fraction of the n(n-1) off-diagonal slots whose weight exceeds EDGE_WEIGHT; for example, n = 3
// with 4 such weights gives 4/6. The max with 1 keeps n of 0 or 1 from dividing by zero.
double geometry_density(std::span<const double> w, std::size_t n) noexcept {
    std::size_t edges = 0;
    for (double x : w) edges += x > EDGE_WEIGHT ? 1 : 0;
    const std::size_t possible = n == 0 ? 0 : (n - 1) * n;
    return static_cast<double>(edges) / static_cast<double>(std::max<std::size_t>(possible, 1));
}

// The band of a beat frequency; a NaN beat falls through to gamma.
std::string_view brainwave_band(double beat_hz) noexcept {
    if (beat_hz < 4.0) return "delta";
    if (beat_hz < 8.0) return "theta";
    if (beat_hz < 12.0) return "alpha";
    if (beat_hz < 30.0) return "beta";
    return "gamma";
}

}  // namespace

AudioMapping audio_mapping(const SSGFEngine& engine) {
    const std::span<const double> theta = engine.theta();
    const std::size_t n = engine.n();
    const double r = physics::order_parameter(theta);
    const double p_h1 = engine.tcbo_p_h1();
    const bool boundary_open = engine.tcbo_gate_open();
    const physics::PGBOEngine* pgbo = engine.pgbo();

    AudioMapping m{};
    m.r_global = r;
    m.entrainment_intensity = r;
    // With fewer than two nodes theta[1] does not exist, so fixed defaults are used, and 10 Hz
    // lies in the alpha band.
    if (n < 2) {
        m.beat_hz = 10.0;
        m.pulse_hz = 6.0;
        m.spatial_angle_deg = 0.0;
        m.brainwave_band = "alpha";
    } else {
        // |cos| in [0, 1] maps linearly onto the beat range: cos = 0 gives 0.5 Hz (delta), and
        // |cos| = 0.5 gives 20.25 Hz (beta).
        m.beat_hz = std::fabs(std::cos(theta[1])) * 39.5 + 0.5;  // within [0.5, 40]
        // The pulse lies in [1, 20] Hz from theta[3] when it exists and is 6 Hz otherwise. The
        // spatial angle likewise needs theta[6].
        m.pulse_hz = n >= 4 ? std::fabs(std::cos(theta[3])) * 19.0 + 1.0 : 6.0;
        m.spatial_angle_deg = n >= 7 ? physics::wrap_phase(theta[6]) * DEGREES_PER_RADIAN : 0.0;
        m.brainwave_band = brainwave_band(m.beat_hz);
    }
    m.fiedler_stability = fiedler_value(engine.eigenvalues());
    m.spectral_gap = spectral_gap(engine.eigenvalues());
    m.geometry_density = geometry_density(engine.weights(), n);
    m.l16_gate_open = engine.controller().plv_gate_open();
    m.l16_refusal = engine.controller().refusing();
    m.tcbo_p_h1 = p_h1;
    m.tcbo_gate_open = boundary_open;
    m.pgbo_u_norm = pgbo ? pgbo->u_norm() : 0.0;
    m.pgbo_h_frob = pgbo ? pgbo->h_frob() : 0.0;
    // Requires both the open boundary gate and R above 0.95; only then does healing_acceleration
    // rise from 1.0 to 1.75.
    m.theurgic_mode = boundary_open && r > 0.95;
    m.healing_acceleration = m.theurgic_mode ? 1.75 : 1.0;
    return m;
}

}  // namespace vexhold::ssgf
