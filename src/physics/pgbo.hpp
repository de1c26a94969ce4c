#pragma once
// Phase-to-geometry bridge: from two successive phase vectors, the velocity field u (wrapped phase change per
// unit time less a boundary potential), its norm softly capped, and the rank-one field h = kappa u u^T,
// optionally traceless.
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vexhold::physics {

struct PGBOConfig {
    double alpha = 0.5;  // gain of the boundary potential subtracted from u
    double kappa = 0.3;  // gain of h; the geometry engine rescales it between steps
    std::pair<double, double> kappa_range{0.0, 5.0};  // bounds of that rescaling
    double u_cap = 10.0;  // soft-cap scale of |u|
    bool traceless = false;
};

class PGBOEngine {
public:
    // Fails for an n whose n x n field cannot be addressed in memory.
    PGBOEngine(std::size_t n, PGBOConfig config);

    // Views of the engine's own u and h, valid until the engine next changes.
    std::pair<std::span<const double>, std::span<const double>> compute(std::span<const double> theta, double dt);
    // Copies the first min(n, len) values; the other entries keep theirs.
    void set_boundary_potential(std::span<const double> a_mu) noexcept;
    void reset() noexcept;

    const std::vector<double>& h_munu() const noexcept { return h_munu_; }
    double u_norm() const noexcept { return u_norm_; }
    double h_trace() const noexcept { return h_trace_; }
    double h_frob() const noexcept { return h_frob_; }
    // The geometry engine rescales kappa between steps.
    PGBOConfig& config() noexcept { return config_; }

private:
    std::vector<double> a_mu_;
    std::vector<double> u_mu_;
    std::vector<double> h_munu_;
    std::optional<std::vector<double>> theta_prev_;
    PGBOConfig config_;
    std::size_t n_;
    double u_norm_ = 0.0;
    double h_trace_ = 0.0;
    double h_frob_ = 0.0;
};

}  // namespace vexhold::physics
