#pragma once
// The fast inner loop of the geometry engine: noisy coupled phase oscillators driven by their natural
// frequencies, the fixed coupling matrix K, the decoded weight matrix W, the PGBO field H and a field term
// pulling every phase towards 0.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "physics/phase_model.hpp"

namespace vexhold::ssgf {

class MicroCycleEngine {
public:
    static constexpr double DT = 0.001;
    static constexpr double W_GAIN = 0.1;
    static constexpr double FIELD_PRESSURE = 0.05;
    static constexpr double PGBO_GAIN = 0.1;

    // `omega` holds n frequencies and `k` n x n couplings (row-major); the caller has checked both lengths.
    MicroCycleEngine(std::vector<double> omega, std::vector<double> k, double noise_amp, bool pgbo_enabled,
                     std::uint64_t seed);

    // Moves `theta` (n phases) by `steps` Euler steps. `field` is the n x n PGBO field, or empty when the
    // engine has none.
    void run(std::span<double> theta, std::span<const double> w, std::span<const double> field, std::uint64_t steps);

private:
    void step(std::span<double> theta, std::span<const double> w, std::span<const double> field);

    std::vector<double> omega_;
    std::vector<double> k_;
    std::vector<double> dtheta_;
    std::vector<double> sin_table_;
    std::size_t n_;
    double noise_amp_;
    double pgbo_gain_;
    physics::XorShift64 rng_;
};

}  // namespace vexhold::ssgf
