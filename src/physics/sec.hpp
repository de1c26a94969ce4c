#pragma once
// Lyapunov-type functional of a phase vector: coupling energy, a penalty on phase velocities away from the
// natural frequencies and an entropy penalty on a clustered phase distribution, normalised into [0, 1].
#include <optional>
#include <span>
#include <vector>

#include "physics/phase_model.hpp"

namespace vexhold::physics {

struct SECResult {
    double v;
    double v_normalised;
    double r_global;
    double dv_dt;
    double coherence_score;
    double v_coupling;
    double v_frequency;
    double v_entropy;
};

class SECFunctional {
public:
    SECFunctional(double lambda_omega, double lambda_entropy);

    // Fails (changing nothing) when theta or a non-empty theta_prev holds a non-finite value.
    SECResult evaluate(std::span<const double> theta, const std::optional<std::vector<double>>& theta_prev,
                       double dt);
    // Replaces the 16 x 16 coupling matrix (row-major, 256 values); the previous V is kept.
    void update_coupling(std::span<const double> knm_flat);
    double critical_coupling() const noexcept;

private:
    double coupling_energy(std::span<const double> theta) const noexcept;
    double frequency_penalty(std::span<const double> theta, std::span<const double> theta_prev,
                             double dt_eff) const noexcept;
    double entropy_penalty(std::span<const double> theta) const noexcept;
    void set_normaliser() noexcept;

    std::optional<double> previous_v_;
    CouplingMatrix knm_;
    double lambda_omega_;
    double lambda_entropy_;
    double normaliser_ = 1e-12;
    // Per-bin densities of the entropy term, kept between calls so an evaluation does not allocate.
    mutable std::vector<double> density_;
};

}  // namespace vexhold::physics
