#include "ssgf/engine.hpp"

#include <algorithm>
#include <string>

#include "numeric/rules.hpp"
#include "physics/phase_model.hpp"
#include "ssgf/decoder.hpp"
#include "types/error.hpp"

namespace vexhold::ssgf {
namespace {

__extension__ using Wide = unsigned __int128;

// n * n in decimal: n comes from the host, and its square need not fit in 64 bits.
std::string decimal(Wide value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

bool weights_valid(std::span<const double> w, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (std::fabs(w[i * n + j] - w[j * n + i]) > 1e-12) return false;
        }
    }
    for (double x : w) {
        if (x < -1e-12) return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (std::fabs(w[i * n + i]) > 1e-12) return false;
    }
    return true;
}

}  // namespace

SSGFEngine::Couplings SSGFEngine::checked_couplings(std::optional<std::vector<double>> omega,
                                                    std::optional<std::vector<double>> k, std::uint64_t n) {
    Couplings c;
    if (omega) {
        c.omega = std::move(*omega);
    } else {
        c.omega.assign(physics::DEFAULT_OMEGA.begin(), physics::DEFAULT_OMEGA.end());
    }
    if (k) {
        c.k = std::move(*k);
    } else {
        const physics::CouplingMatrix knm = physics::build_knm_matrix();
        c.k.assign(knm.begin(), knm.end());
    }
    if (c.omega.size() != n) {
        throw InvalidArgument("omega length " + std::to_string(c.omega.size()) + " != n=" + std::to_string(n));
    }
    const Wide squared = static_cast<Wide>(n) * n;
    if (c.k.size() != squared) {
        throw InvalidArgument("k length " + std::to_string(c.k.size()) + " != n*n=" + decimal(squared));
    }
    return c;
}

SSGFEngine::SSGFEngine(std::optional<std::vector<double>> omega, std::optional<std::vector<double>> k,
                       const EngineSettings& settings)
    : SSGFEngine(checked_couplings(std::move(omega), std::move(k), settings.n), settings) {}

SSGFEngine::SSGFEngine(Couplings couplings, const EngineSettings& s)
    : n_(s.n), lr_z_(s.lr_z), n_micro_(s.n_micro), z_(latent_size(n_)), theta_(n_), w_(n_ * n_, 0.0),
      reference_(n_ * n_, 0.0), eigenvalues_(n_, 0.0), eigenvectors_(n_ * n_, 0.0), du_dw_(n_ * n_, 0.0),
      latent_gradient_(z_.size(), 0.0),
      // The micro-cycle noise runs on its own generator, one seed further on (2^64 - 1 wraps to 0).
      micro_(std::move(couplings.omega), std::move(couplings.k), s.noise_amp, s.pgbo_enabled, s.seed + 1),
      bridge_(n_), controller_(n_) {
    if (s.pgbo_enabled) pgbo_.emplace(n_, physics::PGBOConfig{});
    // One generator draws the latent vector in pair order, then the phases.
    physics::XorShift64 rng(s.seed);
    for (double& x : z_) x = rng.next_f64() - 0.5;
    for (double& x : theta_) x = rng.next_f64() * physics::TWO_PI;
    for (std::size_t i = 0; i < n_; ++i) reference_[i * n_ + i] = 1.0;
    // The new engine carries the spectrum of its initial geometry, and the bridge the eigenvector signs
    // that the first outer step aligns to.
    decode_gram_softplus(z_, n_, w_);
    bridge_.compute_eigenpairs(w_, eigenvalues_, eigenvectors_);
}

double SSGFEngine::r_global() const noexcept { return physics::order_parameter(theta_); }

// Phase-locking value of the layer pair (6, 8), or the last layers of a smaller system.
double SSGFEngine::phase_locking_value() const noexcept {
    const std::size_t a = std::min<std::size_t>(n_ >= 2 ? n_ - 2 : 0, 6);
    const std::size_t b = std::min<std::size_t>(n_ >= 1 ? n_ - 1 : 0, 8);
    if (a >= theta_.size() || b >= theta_.size()) return 0.0;
    return std::fabs(std::cos(theta_[a] - theta_[b]));
}

// One gradient step on z, scaled by the learning-rate factor the controller left after the previous step.
void SSGFEngine::step_latent() {
    compute_du_dw(w_, n_, du_dw_);
    softplus_latent_gradient(z_, n_, du_dw_, latent_gradient_);
    const double step = lr_z_ * controller_.lr_z_scale();
    for (std::size_t k = 0; k < z_.size(); ++k) z_[k] = z_[k] - step * latent_gradient_[k];
}

StepLog SSGFEngine::outer_step() {
    StepLog log;
    log.step = step_count_;
    decode_gram_softplus(z_, n_, w_);
    log.w_valid = weights_valid(w_, n_);

    std::span<const double> field;
    if (pgbo_) {
        pgbo_->compute(theta_, DT);
        log.pgbo_u_norm = pgbo_->u_norm();
        log.pgbo_h_frob = pgbo_->h_frob();
        field = pgbo_->h_munu();
    }
    micro_.run(theta_, w_, field, n_micro_);
    // The phases keep these values for the rest of the step; their moments serve R and the cost terms.
    const physics::CircularMoments phases = physics::circular_moments(theta_);
    log.r_global = physics::order_parameter(phases, theta_.size());

    bridge_.compute_eigenpairs(w_, eigenvalues_, eigenvectors_);
    log.eigval_ordered = eigenvalues_ordered(eigenvalues_);
    log.fiedler_value = fiedler_value(eigenvalues_);
    log.spectral_gap = spectral_gap(eigenvalues_);
    log.tcbo_p_h1 = tcbo_p_h1_;
    log.tcbo_gate_open = tcbo_gate_open();

    CostInputs inputs{theta_, phases, w_, n_, eigenvalues_, eigenvectors_, reference_, std::nullopt, tcbo_p_h1_};
    if (pgbo_) inputs.field = field;
    log.costs = compute_costs(inputs);

    // z moves before the controller runs, so the refusal it decides now slows the next step's z update.
    step_latent();

    const physics::L16Inputs controls{log.costs.c7, log.costs.c8, log.costs.c10, tcbo_p_h1_, log.pgbo_h_frob};
    const physics::L16Output out = controller_.step(theta_, log.r_global, phase_locking_value(), DT, eigenvectors_,
                                                    n_, reference_, n_, controls);
    log.h_rec = out.h_rec;
    log.gate_open = out.gate_open;
    log.refusal = out.refusal;

    if (pgbo_ && !out.refusal) {
        // Stronger coupling of the field as the phases cohere; a NaN product stays NaN.
        physics::PGBOConfig& config = pgbo_->config();
        config.kappa = numeric::clamp((0.2 * log.r_global + 0.9) * config.kappa, config.kappa_range.first,
                                      config.kappa_range.second);
    }
    ++step_count_;
    return log;
}

std::vector<StepLog> SSGFEngine::run(std::uint64_t n_outer) {
    std::vector<StepLog> logs;
    logs.reserve(n_outer);
    for (std::uint64_t k = 0; k < n_outer; ++k) logs.push_back(outer_step());
    return logs;
}

}  // namespace vexhold::ssgf
