#pragma once
// Closure controller over the phase model: a recovery cost h_rec from the order parameter, the boundary
// observable and (when the caller has the spectral geometry) eigenvector drift, phase spread and the PGBO
// field; a PLV precedence gate; refusal while h_rec keeps rising; and four clamped PI controllers.
#include <cstddef>
#include <span>
#include <vector>

namespace vexhold::physics {

struct PiState {
    double setpoint;
    double kp;
    double ki;
    double integral;
    double i_min;
    double i_max;
    double out_min;
    double out_max;
};

// One clamped PI update; the clamps keep NaN, so a NaN measurement gives a NaN output.
double pi_step(PiState& state, double measured, double dt) noexcept;

struct L16Inputs {
    double c7;
    double c8;
    double c10;
    double p_h1;
    double h_frob;
};

struct L16Output {
    double lambda7;
    double lambda8;
    double lambda10;
    double nu_star;
    double h_rec;
    double dh_rec_dt;
    double avg_plv;
    double lr_z_scale;
    double d_theta_scale;
    double tau_d_scale;
    bool gate_open;
    bool refusal;
    bool lyapunov_stable;
};

class L16Controller {
public:
    static constexpr std::size_t H_REC_CAP = 100;
    // Fixed boundary threshold of the h_rec gap term (the observers' default tau_h1, but not tied to it).
    static constexpr double BOUNDARY_THRESHOLD = 0.72;

    L16Controller(std::size_t n = 16, double plv_threshold = 0.6, std::size_t plv_window = 10,
                  std::size_t h_rec_window = 5, double refusal_lr_factor = 0.5, double refusal_d_factor = 0.5,
                  double refusal_tau_factor = 1.5);

    // `eigenvectors` (width n_e) and `reference` (width n_r) are row-major; both empty with width 0 when the
    // caller has no spectral geometry.
    L16Output step(std::span<const double> theta, double r_global, double plv, double dt,
                   std::span<const double> eigenvectors, std::size_t n_e, std::span<const double> reference,
                   std::size_t n_r, const L16Inputs& inputs);

    bool plv_gate_open() const noexcept;

    double lr_z_scale() const noexcept { return lr_z_scale_; }
    bool refusing() const noexcept { return refusing_; }

private:
    double recovery_cost(std::span<const double> theta, double r_global, double p_h1, double h_frob,
                         std::span<const double> eigenvectors, std::size_t n_e, std::span<const double> reference,
                         std::size_t n_r) const noexcept;
    bool refusal_test();
    double h_rec_slope(double dt) const noexcept;

    std::vector<double> h_rec_history_;
    std::vector<double> plv_history_;
    double lr_z_scale_ = 1.0;
    double d_theta_scale_ = 1.0;
    double tau_d_scale_ = 1.0;
    bool refusing_ = false;
    std::size_t n_;
    double plv_threshold_;
    std::size_t plv_window_;
    std::size_t h_rec_window_;
    double refusal_lr_factor_;
    double refusal_d_factor_;
    double refusal_tau_factor_;
    PiState lambda7_;
    PiState lambda8_;
    PiState lambda10_;
    PiState nu_star_;
};

}  // namespace vexhold::physics
