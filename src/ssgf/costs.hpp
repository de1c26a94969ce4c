#pragma once
// The cost terms that score one state of the geometry engine, their weighted total, and the gradient of the
// weight-dependent terms with respect to W (the only terms the latent step follows).
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "physics/phase_model.hpp"

namespace vexhold::ssgf {

struct CostTerms {
    double c_micro = 0.0;  // phase incoherence, 1 - R
    double c7 = 0.0;       // drift of the Fiedler vector from the reference's second column
    double c8 = 0.0;       // misalignment of phase 7 with the mean phase, over the Fiedler value
    double c9 = 0.0;       // deviation of row 8's mean weight from 1
    double c10 = 0.0;      // mean squared weight across label boundaries
    double c_reg = 0.0;    // weight regulariser plus inverse Fiedler value
    double c_tcbo = 0.0;   // squared shortfall of p_h1 below the boundary threshold
    double c_pgbo = 0.0;   // size of the PGBO field
    double u_total = 0.0;  // weighted sum of the eight terms above
};

// Weights of c_micro, c7, c8, c9, c10, c_reg, c_tcbo, c_pgbo in u_total.
inline constexpr std::array<double, 8> COST_WEIGHTS = {1.0, 0.5, 0.3, 0.2, 0.4, 0.1, 0.3, 0.05};

// The node whose mean weight c9 holds near 1.
inline constexpr std::size_t ANCHOR_NODE = 8;

struct CostInputs {
    std::span<const double> theta;
    physics::CircularMoments phases;  // of theta
    std::span<const double> w;
    std::size_t n;
    std::span<const double> eigenvalues;   // ascending
    std::span<const double> eigenvectors;  // n x n, column t for eigenvalue t
    std::span<const double> reference;     // n x n
    std::optional<std::span<const double>> field;  // the PGBO field, absent without a PGBO engine
    double p_h1;
};

CostTerms compute_costs(const CostInputs& in);

// Overwrites `du_dw` (n x n) with d u_total / d W of the weight-dependent terms (c9 and the regulariser).
void compute_du_dw(std::span<const double> w, std::size_t n, std::span<double> du_dw);

}  // namespace vexhold::ssgf
