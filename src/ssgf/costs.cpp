#include "ssgf/costs.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "numeric/rules.hpp"
#include "physics/l16.hpp"
#include "physics/phase_model.hpp"

namespace vexhold::ssgf {
namespace {

// Mean weight of the anchor node's row minus 1, when the graph has that node.
std::optional<double> anchor_deviation(std::span<const double> w, std::size_t n) noexcept {
    if (n <= ANCHOR_NODE || w.size() < n * n) return std::nullopt;
    double row = 0.0;
    for (std::size_t j = 0; j < n; ++j) row += w[ANCHOR_NODE * n + j];
    return row / static_cast<double>(n) - 1.0;
}

}  // namespace

CostTerms compute_costs(const CostInputs& in) {
    const std::size_t n = in.n;
    const std::size_t m = in.theta.size();
    CostTerms c;

    const physics::CircularMoments& phases = in.phases;
    // A NaN R (phases that are not all finite) costs nothing: the NaN-ignoring minimum turns it into 1.
    c.c_micro = m == 0 ? 1.0 : 1.0 - numeric::min(phases.resultant_length(), 1.0);

    if (n >= 2 && in.eigenvectors.size() >= 2 * n && in.reference.size() >= 2 * n) {
        double drift = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const double d = in.eigenvectors[k * n + 1] - in.reference[k * n + 1];
            drift += d * d;
        }
        c.c7 = drift;
    }

    if (in.eigenvalues.size() >= 2 && m >= 8) {
        const double mean_phase = std::atan2(phases.mean_sin, phases.mean_cos);
        const double s = std::sin(in.theta[7] - mean_phase);
        c.c8 = s * s / numeric::max(in.eigenvalues[1], 1e-12);
    }

    if (const auto d = anchor_deviation(in.w, n)) c.c9 = *d * *d;

    // Every node carries label 0, so no pair crosses a label boundary and c10 stays 0.

    const double inverse_fiedler = in.eigenvalues.size() >= 2 ? 0.1 / (in.eigenvalues[1] + 1e-8) : 0.1;
    c.c_reg = 0.01 * numeric::sum_of_squares(in.w, 0.0) + inverse_fiedler;

    const double shortfall = numeric::max(physics::L16Controller::BOUNDARY_THRESHOLD - in.p_h1, 0.0);
    c.c_tcbo = shortfall * shortfall;

    // A present but empty field keeps the -0.0 of its empty sum.
    if (in.field) c.c_pgbo = 0.01 * numeric::sum_of_squares(*in.field);

    const auto& w = COST_WEIGHTS;
    c.u_total = w[0] * c.c_micro + w[1] * c.c7 + w[2] * c.c8 + w[3] * c.c9 + w[4] * c.c10 + w[5] * c.c_reg +
                w[6] * c.c_tcbo + w[7] * c.c_pgbo;
    return c;
}

void compute_du_dw(std::span<const double> w, std::size_t n, std::span<double> du_dw) {
    std::fill(du_dw.begin(), du_dw.end(), 0.0);
    if (const auto d = anchor_deviation(w, n)) {
        const double g = 2.0 * *d / static_cast<double>(n) * COST_WEIGHTS[3];
        for (std::size_t j = 0; j < n; ++j) {
            if (j == ANCHOR_NODE) continue;
            du_dw[ANCHOR_NODE * n + j] += g;
            du_dw[j * n + ANCHOR_NODE] += g;
        }
    }
    const double regulariser = 2.0 * COST_WEIGHTS[5] * 0.01;
    const std::size_t entries = std::min({du_dw.size(), w.size(), n * n});
    for (std::size_t e = 0; e < entries; ++e) du_dw[e] += regulariser * w[e];
}

}  // namespace vexhold::ssgf
