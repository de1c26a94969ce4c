#include "stats/calibration.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "numeric/rules.hpp"
#include "types/error.hpp"

namespace vexhold::stats {
namespace {

// Acklam's published coefficients: a/b for the central region, c/d for the tails.
constexpr std::array<double, 6> ACKLAM_A{-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                         1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
constexpr std::array<double, 5> ACKLAM_B{-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                         6.680131188771972e+01,  -1.328068155288572e+01};
constexpr std::array<double, 6> ACKLAM_C{-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                         -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
constexpr std::array<double, 4> ACKLAM_D{7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                         3.754408661907416e+00};
constexpr double LOWER_REGION = 0.02425;
constexpr double UPPER_REGION = 0.97575;

// The tail formula at q = sqrt(-2 ln(tail probability)), for the lower tail.
double lower_tail(double q) noexcept {
    const auto& c = ACKLAM_C;
    const auto& d = ACKLAM_D;
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
}

// The fixed two-sided 95 % quantile and its square (z * z in f64), kept bit for bit.
constexpr double Z_95 = 1.959963984540054;
constexpr double Z_95_SQUARED = 3.8414588206941254;

}  // namespace

double conformal_quantile(std::vector<double> residuals, double coverage) {
    if (!(coverage > 0.0 && coverage < 1.0)) throw InvalidArgument("coverage must be in (0, 1)");
    if (residuals.empty()) throw InvalidArgument("residuals must be non-empty");
    // -0.0 passes: it is not below 0.0.
    if (!std::all_of(residuals.begin(), residuals.end(), [](double r) { return std::isfinite(r) && !(r < 0.0); })) {
        throw InvalidArgument("residuals must be finite and non-negative");
    }
    const std::size_t n = residuals.size();
    const double rank = std::ceil(coverage * static_cast<double>(n + 1));
    const std::size_t k = std::min(static_cast<std::size_t>(rank) - 1, n - 1);
    // Values with equal totalOrder keys have equal bits, so selecting the k-th element gives the same value
    // as a full stable sort, in linear time.
    std::nth_element(residuals.begin(), residuals.begin() + static_cast<std::ptrdiff_t>(k), residuals.end(),
                     numeric::total_order_less);
    return residuals[k];
}

double beta_posterior_mean(double alpha_prior, double beta_prior, std::uint64_t successes, std::uint64_t pulls) {
    if (!(std::isfinite(alpha_prior) && alpha_prior > 0.0)) throw InvalidArgument("alpha_prior must be finite and > 0");
    if (!(std::isfinite(beta_prior) && beta_prior > 0.0)) throw InvalidArgument("beta_prior must be finite and > 0");
    if (successes > pulls) throw InvalidArgument("successes cannot exceed pulls");
    const double alpha = alpha_prior + static_cast<double>(successes);
    const double beta = beta_prior + static_cast<double>(pulls - successes);
    return alpha / (alpha + beta);
}

std::pair<double, double> wilson_score_interval(double p_hat, std::uint64_t n, double confidence) {
    if (!(std::isfinite(p_hat) && p_hat >= 0.0 && p_hat <= 1.0)) {
        throw InvalidArgument("p_hat must be finite and in [0, 1]");
    }
    if (!(confidence > 0.0 && confidence < 1.0)) throw InvalidArgument("confidence must be in (0, 1)");
    if (n == 0) return {0.0, 0.0};
    double z = Z_95;
    double z2 = Z_95_SQUARED;
    if (confidence != 0.95) {
        z = two_sided_normal_quantile(confidence);
        z2 = z * z;
    }
    const double count = static_cast<double>(n);
    const double denom = z2 / count + 1.0;
    const double centre = (p_hat + z2 / (count + count)) / denom;
    const double half = std::sqrt(p_hat * (1.0 - p_hat) / count + z2 / (count * 4.0 * count)) * z / denom;
    return {numeric::max(centre - half, 0.0), numeric::min(centre + half, 1.0)};
}

double standard_normal_quantile(double p) {
    if (!(std::isfinite(p) && p > 0.0 && p < 1.0)) throw InvalidArgument("p must be finite and in (0, 1)");
    if (p < LOWER_REGION) return lower_tail(std::sqrt(-2.0 * std::log(p)));
    if (p > UPPER_REGION) return -lower_tail(std::sqrt(-2.0 * std::log(1.0 - p)));
    const auto& a = ACKLAM_A;
    const auto& b = ACKLAM_B;
    const double q = p - 0.5;
    const double r = q * q;
    return q * (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
}

double two_sided_normal_quantile(double confidence) {
    // Start from the approximation at the upper tail probability (1 - confidence) / 2, then take one Halley
    // step on erf(z / sqrt 2) - confidence. Below 0.5 that difference is formed with erf, above it as
    // (1 - confidence) - erfc(z / sqrt 2), where 1 - confidence is exact: each form keeps full relative
    // accuracy where the other would cancel, so z is good to double precision for small and near-1 levels.
    const double tail = 1.0 - confidence;
    const double z = -standard_normal_quantile(tail * 0.5);
    const double t = z / std::numbers::sqrt2;
    const double error = confidence < 0.5 ? std::erf(t) - confidence : tail - std::erfc(t);
    // The derivative of erf(z / sqrt 2) is 2 phi(z); the second derivative is -z times the first.
    const double u = error / (std::sqrt(2.0 / std::numbers::pi) * std::exp(-0.5 * z * z));
    return z - u / (1.0 + 0.5 * z * u);
}

}  // namespace vexhold::stats
