#include "physics/l16.hpp"

#include <algorithm>
#include <cmath>

#include "numeric/rules.hpp"
#include "physics/bounded.hpp"
#include "physics/phase_model.hpp"

namespace vexhold::physics {
namespace {

// Each cost multiplier (lambda7, lambda8, lambda10) is steered so that its cost falls to 0.
constexpr PiState COST_MULTIPLIER_PI{.setpoint = 0.0, .kp = 0.3, .ki = 0.03, .integral = 0.0,
                                     .i_min = -10.0, .i_max = 10.0, .out_min = 0.01, .out_max = 10.0};
// nu_star is steered so that the order parameter settles at 0.5.
constexpr PiState ORDER_PARAMETER_PI{.setpoint = 0.5, .kp = 0.5, .ki = 0.05, .integral = 0.0,
                                     .i_min = -10.0, .i_max = 10.0, .out_min = 0.01, .out_max = 10.0};

}  // namespace

double pi_step(PiState& s, double measured, double dt) noexcept {
    const double e = s.setpoint - measured;
    s.integral = numeric::clamp(s.integral + dt * e, s.i_min, s.i_max);
    return numeric::clamp(s.kp * e + s.ki * s.integral, s.out_min, s.out_max);
}

L16Controller::L16Controller(std::size_t n, double plv_threshold, std::size_t plv_window, std::size_t h_rec_window,
                             double refusal_lr_factor, double refusal_d_factor, double refusal_tau_factor)
    : n_(n), plv_threshold_(plv_threshold), plv_window_(plv_window), h_rec_window_(h_rec_window),
      refusal_lr_factor_(refusal_lr_factor), refusal_d_factor_(refusal_d_factor),
      refusal_tau_factor_(refusal_tau_factor), lambda7_(COST_MULTIPLIER_PI),
      lambda8_(COST_MULTIPLIER_PI), lambda10_(COST_MULTIPLIER_PI), nu_star_(ORDER_PARAMETER_PI) {}

double L16Controller::recovery_cost(std::span<const double> theta, double r_global, double p_h1, double h_frob,
                                    std::span<const double> eigenvectors, std::size_t n_e,
                                    std::span<const double> reference, std::size_t n_r) const noexcept {
    const double r_c = numeric::clamp(r_global, 0.0, 1.0);
    const double gap = numeric::max(BOUNDARY_THRESHOLD - p_h1, 0.0);
    const bool geometry = n_r != 0 && n_e != 0 && !eigenvectors.empty() && !reference.empty();
    if (!geometry) return gap + (1.0 - r_c);

    // Eigenvector drift against the reference over the leading rows and at most n columns.
    const std::size_t rows = std::min(n_r, n_e);
    const std::size_t cols = std::min(eigenvectors.size() / n_e, n_);
    const std::size_t limit = std::min(eigenvectors.size(), reference.size());
    double drift = 0.0;
    // rows * cols <= n_e * (size / n_e) <= size, so the flat index never overflows; it only grows, so the
    // first index past the shorter matrix ends the sum.
    for (std::size_t k = 0; k < rows * cols && k < limit; ++k) {
        const double d = eigenvectors[k] - reference[k];
        drift += d * d;
    }
    const double base = (1.0 - r_c) + drift;
    if (theta.empty()) return 0.01 * h_frob + (gap + base);

    const CircularMoments m = circular_moments(theta);
    const double var_sin = m.mean_sin_squared - m.mean_sin * m.mean_sin;
    const double var_cos = m.mean_cos_squared - m.mean_cos * m.mean_cos;
    return 0.01 * h_frob + (gap + (base + (var_sin + var_cos)));
}

// Refuses when the last h_rec_window values rise strictly. The test needs one more value than the window;
// the saturating +1 keeps a window of the largest size from wrapping to 0 (such a test never runs).
bool L16Controller::refusal_test() {
    const std::size_t w = h_rec_window_;
    if (h_rec_history_.size() < saturating_add(w, 1)) return false;
    const double* last = h_rec_history_.data() + (h_rec_history_.size() - w);
    bool rising = true;
    for (std::size_t i = 1; i < w && rising; ++i) rising = last[i] > last[i - 1];
    refusing_ = rising;
    if (rising) {
        lr_z_scale_ = refusal_lr_factor_;
        d_theta_scale_ = refusal_d_factor_;
        tau_d_scale_ = refusal_tau_factor_;
    } else {
        lr_z_scale_ = d_theta_scale_ = tau_d_scale_ = 1.0;
    }
    return rising;
}

// Least-squares slope of the newest min(W, L) h_rec values against their step index, per unit time.
double L16Controller::h_rec_slope(double dt) const noexcept {
    const std::size_t len = h_rec_history_.size();
    if (len < 2 || h_rec_window_ < 2) return 0.0;
    const std::size_t m = std::min(h_rec_window_, len);
    const double* y = h_rec_history_.data() + (len - m);
    double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        const double x = static_cast<double>(i);
        sx += x;
        sy += y[i];
        sxy += x * y[i];
        sxx += x * x;
    }
    const double mf = static_cast<double>(m);
    const double den = mf * sxx - sx * sx;
    const double slope = std::fabs(den) < 1e-30 ? 0.0 : (mf * sxy - sy * sx) / den;
    return slope / numeric::max(dt, 1e-12);
}

L16Output L16Controller::step(std::span<const double> theta, double r_global, double plv, double dt,
                              std::span<const double> eigenvectors, std::size_t n_e,
                              std::span<const double> reference, std::size_t n_r, const L16Inputs& inputs) {
    L16Output out{};
    const double h = recovery_cost(theta, r_global, inputs.p_h1, inputs.h_frob, eigenvectors, n_e, reference, n_r);
    out.h_rec = numeric::max(h, 0.0);
    push_capped(h_rec_history_, out.h_rec, H_REC_CAP);
    push_capped(plv_history_, plv, plv_window_);

    out.gate_open = plv_gate_open();
    out.refusal = refusal_test();
    out.dh_rec_dt = h_rec_slope(dt);
    out.avg_plv = numeric::sum(plv_history_) / static_cast<double>(std::max<std::size_t>(plv_history_.size(), 1));
    out.lyapunov_stable = out.dh_rec_dt <= 0.0;

    out.lambda7 = pi_step(lambda7_, inputs.c7, dt);
    out.lambda8 = pi_step(lambda8_, inputs.c8, dt);
    out.lambda10 = pi_step(lambda10_, inputs.c10, dt);
    out.nu_star = pi_step(nu_star_, r_global, dt);
    out.lr_z_scale = lr_z_scale_;
    out.d_theta_scale = d_theta_scale_;
    out.tau_d_scale = tau_d_scale_;
    return out;
}

bool L16Controller::plv_gate_open() const noexcept {
    if (plv_history_.empty()) return false;
    return numeric::sum(plv_history_) / static_cast<double>(plv_history_.size()) > plv_threshold_;
}

}  // namespace vexhold::physics
