#include "physics/sec.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "numeric/rules.hpp"
#include "types/error.hpp"

namespace vexhold::physics {
namespace {

// I0(2) to the digits the entropy kernel has always used; it cancels in the normalisation by Z anyway.
constexpr double VON_MISES_NORM = 2.279585307296026;
constexpr double VON_MISES_KAPPA = 2.0;
constexpr double SQRT_TWO_PI = 2.5066282746310002;

}  // namespace

SECFunctional::SECFunctional(double lambda_omega, double lambda_entropy)
    : knm_(build_knm_matrix()), lambda_omega_(lambda_omega), lambda_entropy_(lambda_entropy) {
    set_normaliser();
}

void SECFunctional::set_normaliser() noexcept {
    // The NaN-ignoring maximum turns a NaN coupling sum into the floor.
    normaliser_ = numeric::max(2.0 * numeric::sum(knm_), 1e-12);
}

void SECFunctional::update_coupling(std::span<const double> knm_flat) {
    if (knm_flat.size() != knm_.size()) {
        throw InvalidArgument("expected " + std::to_string(knm_.size()) + " elements, got " +
                              std::to_string(knm_flat.size()));
    }
    std::copy(knm_flat.begin(), knm_flat.end(), knm_.begin());
    set_normaliser();
}

double SECFunctional::coupling_energy(std::span<const double> theta) const noexcept {
    const std::size_t m = std::min(theta.size(), N_LAYERS);
    // 1 - cos(theta_i - theta_j) is symmetric to the last bit (the difference negates exactly and the C
    // library's cos is even), so the upper triangle is computed and mirrored; the sum still runs row by row.
    std::array<double, N_LAYERS * N_LAYERS> spread;
    for (std::size_t i = 0; i < m; ++i) {
        spread[i * N_LAYERS + i] = 1.0 - std::cos(theta[i] - theta[i]);
        for (std::size_t j = i + 1; j < m; ++j) {
            spread[i * N_LAYERS + j] = spread[j * N_LAYERS + i] = 1.0 - std::cos(theta[i] - theta[j]);
        }
    }
    double energy = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < m; ++j) energy += knm_[i * N_LAYERS + j] * spread[i * N_LAYERS + j];
    }
    return energy;
}

double SECFunctional::frequency_penalty(std::span<const double> theta, std::span<const double> theta_prev,
                                        double dt_eff) const noexcept {
    const std::size_t m = std::min({theta.size(), theta_prev.size(), N_LAYERS});
    double total = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        // The phase change is used as it is, without wrapping.
        double deviation = (theta[i] - theta_prev[i]) / dt_eff - DEFAULT_OMEGA[i];
        total += deviation * deviation;
    }
    return lambda_omega_ * total;
}

double SECFunctional::entropy_penalty(std::span<const double> theta) const noexcept {
    const std::size_t n = theta.size();
    if (n == 0) return 0.0;
    const std::size_t bins = std::max(n, N_LAYERS);
    const double nb = static_cast<double>(bins);
    const double norm = (static_cast<double>(n) * TWO_PI) * VON_MISES_NORM;
    // Each bin's kernel sum is divided once by the normalising constant, after the sum.
    std::vector<double>& density = density_;
    density.resize(bins);
    for (std::size_t b = 0; b < bins; ++b) {
        double phi = (static_cast<double>(b) / nb) * TWO_PI;
        double sum = 0.0;
        for (double x : theta) sum += std::exp(VON_MISES_KAPPA * std::cos(phi - x));
        density[b] = sum / norm;
    }
    double z = numeric::sum(density);
    if (z < 1e-12) return 0.0;
    double plogp = 0.0;
    for (double& p : density) {
        p = p / z;
        if (p > 1e-12) plogp += p * std::log(p);
    }
    double entropy = -plogp;
    return lambda_entropy_ * numeric::max(std::log(nb) - entropy, 0.0);
}

SECResult SECFunctional::evaluate(std::span<const double> theta, const std::optional<std::vector<double>>& theta_prev,
                                  double dt) {
    const double dt_eff = numeric::max(dt, 1e-12);
    if (!numeric::all_finite(theta)) throw InvalidArgument("theta contains NaN or Inf");
    if (theta_prev && !numeric::all_finite(*theta_prev)) throw InvalidArgument("theta_prev contains NaN or Inf");

    SECResult r{};
    r.v_coupling = coupling_energy(theta);
    r.v_frequency = theta_prev ? frequency_penalty(theta, *theta_prev, dt_eff) : 0.0;
    r.v_entropy = entropy_penalty(theta);
    double v = r.v_coupling + r.v_frequency + r.v_entropy;
    // A NaN or infinite coupling matrix must not leak into the score: V is then reported as the normaliser.
    if (!std::isfinite(v)) v = normaliser_;
    r.v = v;
    r.v_normalised = numeric::clamp(v / normaliser_, 0.0, 1.0);

    // Unlike order_parameter, an empty vector gives 0/0 = NaN here.
    r.r_global = circular_moments(theta).resultant_length();

    r.dv_dt = 0.0;
    if (previous_v_) {
        double rate = (v - *previous_v_) / dt_eff;
        r.dv_dt = std::isfinite(rate) ? rate : 0.0;
    }
    previous_v_ = v;
    r.coherence_score = numeric::clamp(1.0 - r.v_normalised, 0.0, 1.0);
    return r;
}

double SECFunctional::critical_coupling() const noexcept {
    double total = 0.0;
    for (double w : DEFAULT_OMEGA) total += w;
    const double mean = total * 0.0625;
    double squares = 0.0;
    for (double w : DEFAULT_OMEGA) squares += (w - mean) * (w - mean);
    const double sigma = std::sqrt(squares * 0.0625);
    if (sigma < 1e-12) return 0.0;
    // Kuramoto's K_c = 2 / (pi g(0)) for a Gaussian frequency density g of that spread.
    const double g0 = 1.0 / (sigma * SQRT_TWO_PI);
    return 2.0 / (g0 * PI);
}

}  // namespace vexhold::physics
