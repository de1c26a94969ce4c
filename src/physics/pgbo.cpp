/*
 * Keeps the previous phase vector between calls. Each compute turns the wrapped phase change into
 * a velocity u, subtracts alpha times the boundary potential given to set_boundary_potential,
 * soft-caps the norm of u and fills the n x n field h = kappa u u^T. It stores that call's norm,
 * trace and Frobenius norm for the accessors. reset clears every buffer and the previous phases,
 * so the next compute starts again from zero velocity.
 */
#include "physics/pgbo.hpp"

#include <algorithm>
#include <cmath>

#include "numeric/rules.hpp"
#include "physics/bounded.hpp"
#include "physics/phase_model.hpp"

namespace vexhold::physics {
// a_mu_ is declared first, so checked_field_order runs before the n * n product is formed and
// h_munu_ is allocated.
PGBOEngine::PGBOEngine(std::size_t n, PGBOConfig config)
    : a_mu_(checked_field_order(n), 0.0), u_mu_(n, 0.0), h_munu_(n * n, 0.0), config_(config), n_(n) {}

std::pair<std::span<const double>, std::span<const double>> PGBOEngine::compute(std::span<const double> theta,
                                                                                 double dt) {
    const std::size_t n = n_;
    if (theta_prev_) {
        const std::size_t m = std::min({theta.size(), n, theta_prev_->size()});
        // A zero or negative dt is floored at 1e-12, giving a huge velocity that the soft cap
        // below then tames.
        const double dt_eff = numeric::max(dt, 1e-12);
        for (std::size_t i = 0; i < m; ++i) {
            // The phase change wrapped into [-pi, pi): a step from 6.2 to 0.1 is a small forward move.
            const double delta =
                std::fmod(std::fmod(theta[i] - (*theta_prev_)[i] + PI, TWO_PI) + TWO_PI, TWO_PI) - PI;
            u_mu_[i] = delta / dt_eff;
        }
        theta_prev_->assign(theta.begin(), theta.end());
    } else {
        std::fill(u_mu_.begin(), u_mu_.end(), 0.0);
        theta_prev_.emplace(theta.begin(), theta.end());
    }
    for (std::size_t i = 0; i < n; ++i) u_mu_[i] = u_mu_[i] - config_.alpha * a_mu_[i];

    double norm = std::sqrt(numeric::sum_of_squares(u_mu_));
    if (norm > 1e-12) {
        // Soft cap: |u| maps to |u| / (|u| / u_cap + 1), which stays below u_cap.
        const double s = 1.0 / (norm / config_.u_cap + 1.0);
        for (double& u : u_mu_) u = s * u;
        // Example: a norm of 20 with u_cap 10 gives s = 1/3, so the stored norm becomes about
        // 6.67.
        norm = norm * s;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double row = config_.kappa * u_mu_[i];
        for (std::size_t j = 0; j < n; ++j) h_munu_[i * n + j] = row * u_mu_[j];
    }
    double trace = -0.0;
    for (std::size_t i = 0; i < n; ++i) trace += h_munu_[i * n + i];
    // Subtracting the mean diagonal entry from each diagonal entry drives the trace to zero up to
    // rounding, and 0.0 is reported exactly.
    if (config_.traceless) {
        const double shift = trace / static_cast<double>(n);
        for (std::size_t i = 0; i < n; ++i) h_munu_[i * n + i] -= shift;
        h_trace_ = 0.0;
    } else {
        h_trace_ = trace;
    }
    // sqrt(-0.0) is -0.0, so an empty field reports -0.0 as it should.
    h_frob_ = std::sqrt(numeric::sum_of_squares(h_munu_));
    u_norm_ = norm;
    return {u_mu_, h_munu_};
}

void PGBOEngine::set_boundary_potential(std::span<const double> a_mu) noexcept {
    std::copy_n(a_mu.begin(), std::min(a_mu.size(), n_), a_mu_.begin());
}

void PGBOEngine::reset() noexcept {
    std::fill(a_mu_.begin(), a_mu_.end(), 0.0);
    std::fill(u_mu_.begin(), u_mu_.end(), 0.0);
    std::fill(h_munu_.begin(), h_munu_.end(), 0.0);
    u_norm_ = h_trace_ = h_frob_ = 0.0;
    theta_prev_.reset();
}

}  // namespace vexhold::physics
