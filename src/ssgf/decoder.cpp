#include "ssgf/decoder.hpp"

#include <cmath>

#include "types/error.hpp"

namespace vexhold::ssgf {
namespace {

// Beyond |x| = 20 softplus and its derivative are x or 0 and 1 or 0 to double precision; the cut-offs also
// keep exp from overflowing.
double softplus(double x) noexcept {
    if (x > 20.0) return x;
    if (x < -20.0) return 0.0;
    return std::log(std::exp(x) + 1.0);
}

double sigmoid(double x) noexcept {
    if (x > 20.0) return 1.0;
    if (x < -20.0) return 0.0;
    return 1.0 / (std::exp(-x) + 1.0);
}

void check_sizes(std::span<const double> z, std::size_t n, std::size_t matrix) {
    if (z.size() < latent_size(n) || matrix != n * n) {
        throw InternalFault("latent vector or matrix too short for the node count");
    }
}

}  // namespace

void decode_gram_softplus(std::span<const double> z, std::size_t n, std::span<double> w) {
    check_sizes(z, n, w.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double* row = w.data() + i * n;
        // Row i left of the diagonal mirrors column i, decoded when the earlier rows were.
        for (std::size_t j = 0; j < i; ++j) row[j] = w[j * n + i];
        row[i] = 0.0;
        for (std::size_t j = i + 1; j < n; ++j) row[j] = softplus(z[k++]);
    }
}

void softplus_latent_gradient(std::span<const double> z, std::size_t n, std::span<const double> du_dw,
                              std::span<double> gradient) {
    check_sizes(z, n, du_dw.size());
    if (gradient.size() < latent_size(n)) throw InternalFault("latent gradient too short for the node count");
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j, ++k) {
            gradient[k] = sigmoid(z[k]) * (du_dw[i * n + j] + du_dw[j * n + i]);
        }
    }
}

}  // namespace vexhold::ssgf
