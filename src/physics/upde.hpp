#pragma once
// Stochastic Euler integrator of the 16-layer phase model: Kuramoto coupling through the default coupling
// matrix, the default natural frequencies, a field term pulling every phase towards 0, and Gaussian noise
// scaled by the square root of the time step.
#include <cstdint>
#include <span>
#include <vector>

#include "physics/phase_model.hpp"

namespace vexhold::physics {

class UPDEStepper {
public:
    // Seeds the generator from the wall clock.
    UPDEStepper(double dt, double field_pressure, double noise_amplitude);
    UPDEStepper(double dt, double field_pressure, double noise_amplitude, XorShift64 rng);

    // Integrates `n_steps` steps from `theta` (t and step_count start at 0 in every call). A call that fails
    // leaves the stepper, generator included, as it was before the call.
    UPDEState run(std::span<const double> theta, std::uint64_t n_steps);

    static UPDEState create_state(std::vector<double> theta);
    static UPDEState random_state();

    const XorShift64& rng() const noexcept { return rng_; }

private:
    void step(UPDEState& state, std::vector<double>& next, XorShift64& rng) const;

    CouplingMatrix knm_;
    double dt_;
    double field_pressure_;
    double noise_amplitude_;
    XorShift64 rng_;
};

}  // namespace vexhold::physics
