#pragma once
// Calibration statistics: split-conformal quantile, Beta-Bernoulli posterior mean, Wilson score interval and
// the inverse standard normal distribution function.
#include <cstdint>
#include <utility>
#include <vector>

namespace vexhold::stats {

// The residual of rank ceil(coverage * (n + 1)) in ascending totalOrder, capped at the largest residual.
double conformal_quantile(std::vector<double> residuals, double coverage);

double beta_posterior_mean(double alpha_prior, double beta_prior, std::uint64_t successes, std::uint64_t pulls);

// The (lo, hi) Wilson score interval of an observed proportion at a two-sided confidence level.
std::pair<double, double> wilson_score_interval(double p_hat, std::uint64_t n, double confidence);

// Acklam's rational approximation of the inverse standard normal distribution function (relative error
// below 1.15e-9), without refinement; p must lie in (0, 1).
double standard_normal_quantile(double p);

// The z with P(|Z| <= z) = confidence for a standard normal Z, accurate to double precision; confidence must
// lie in (0, 1).
double two_sided_normal_quantile(double confidence);

}  // namespace vexhold::stats
