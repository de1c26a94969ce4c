#pragma once
// The geometry engine's outer cycle. A latent vector z decodes into a weight matrix W over n nodes; each
// outer step lets the PGBO engine read the phases, runs the micro-cycle under K, W and the PGBO field,
// measures the phases and the Laplacian spectrum of W, scores the state, steps z down the gradient of the
// weight-dependent costs, lets the closure controller judge the step and rescales the PGBO coupling.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "physics/l16.hpp"
#include "physics/pgbo.hpp"
#include "ssgf/costs.hpp"
#include "ssgf/micro_cycle.hpp"
#include "ssgf/spectral.hpp"

namespace vexhold::ssgf {

struct StepLog {
    std::uint64_t step = 0;  // the engine's step count before the step
    CostTerms costs;
    double r_global = 0.0;
    double fiedler_value = 0.0;
    double spectral_gap = 0.0;
    double h_rec = 0.0;
    double pgbo_u_norm = 0.0;
    double pgbo_h_frob = 0.0;
    double tcbo_p_h1 = 0.0;
    bool gate_open = false;
    bool refusal = false;
    bool w_valid = false;
    bool eigval_ordered = false;
    bool tcbo_gate_open = false;
};

struct EngineSettings {
    std::uint64_t n = 16;
    double lr_z = 0.01;
    std::uint64_t n_micro = 10;
    double noise_amp = 0.02;
    bool pgbo_enabled = true;
    std::uint64_t seed = 42;
};

class SSGFEngine {
public:
    // Time step of the PGBO computation and of the closure controller.
    static constexpr double DT = 0.01;

    // `omega` defaults to the 16 default frequencies and `k` to the default coupling matrix, whatever n is;
    // refuses an omega without n entries or a k without n * n.
    SSGFEngine(std::optional<std::vector<double>> omega, std::optional<std::vector<double>> k,
               const EngineSettings& settings);

    StepLog outer_step();
    // Takes n_outer outer steps. Room for every record is reserved first, so a count that cannot be held
    // fails before the engine changes.
    std::vector<StepLog> run(std::uint64_t n_outer);

    // The boundary observable as the host last measured it; stored as given.
    void set_tcbo_p_h1(double p_h1) noexcept { tcbo_p_h1_ = p_h1; }

    double r_global() const noexcept;
    std::uint64_t step_count() const noexcept { return step_count_; }
    std::size_t n() const noexcept { return n_; }
    std::span<const double> theta() const noexcept { return theta_; }
    std::span<const double> weights() const noexcept { return w_; }
    std::span<const double> eigenvalues() const noexcept { return eigenvalues_; }
    double tcbo_p_h1() const noexcept { return tcbo_p_h1_; }
    // Whether the boundary observable stands above the controller's boundary threshold.
    bool tcbo_gate_open() const noexcept { return tcbo_p_h1_ > physics::L16Controller::BOUNDARY_THRESHOLD; }
    const physics::L16Controller& controller() const noexcept { return controller_; }
    const physics::PGBOEngine* pgbo() const noexcept { return pgbo_ ? &*pgbo_ : nullptr; }

private:
    struct Couplings {
        std::vector<double> omega;
        std::vector<double> k;
    };
    static Couplings checked_couplings(std::optional<std::vector<double>> omega,
                                       std::optional<std::vector<double>> k, std::uint64_t n);
    SSGFEngine(Couplings couplings, const EngineSettings& settings);

    void step_latent();
    double phase_locking_value() const noexcept;

    std::size_t n_;
    double lr_z_;
    std::uint64_t n_micro_;
    std::vector<double> z_;
    std::vector<double> theta_;
    std::vector<double> w_;
    std::vector<double> reference_;  // the identity: the geometry that c7 and the controller's drift measure from
    std::vector<double> eigenvalues_;
    std::vector<double> eigenvectors_;
    std::vector<double> du_dw_;
    std::vector<double> latent_gradient_;
    MicroCycleEngine micro_;
    SpectralBridge bridge_;
    physics::L16Controller controller_;
    std::optional<physics::PGBOEngine> pgbo_;
    double tcbo_p_h1_ = 0.0;
    std::uint64_t step_count_ = 0;
};

}  // namespace vexhold::ssgf
