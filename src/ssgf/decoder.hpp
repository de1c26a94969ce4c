#pragma once
// The latent vector z holds one value per node pair i < j (row-major order of the upper triangle); the
// decoder turns it into a symmetric, non-negative, zero-diagonal weight matrix W, and its chain rule turns a
// cost gradient with respect to W into one with respect to z.
#include <cstddef>
#include <span>

namespace vexhold::ssgf {

// Values of z that the decoder needs for n nodes: n (n - 1) / 2.
constexpr std::size_t latent_size(std::size_t n) noexcept { return n == 0 ? 0 : n * (n - 1) / 2; }

// Overwrites all of `w` (n x n) with softplus(z) placed symmetrically, zero on the diagonal.
void decode_gram_softplus(std::span<const double> z, std::size_t n, std::span<double> w);

// d cost / d z_k = sigmoid(z_k) (G[i][j] + G[j][i]) for the pair (i, j) of z_k; `du_dw` is G.
void softplus_latent_gradient(std::span<const double> z, std::size_t n, std::span<const double> du_dw,
                              std::span<double> gradient);

}  // namespace vexhold::ssgf
