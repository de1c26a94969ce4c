/*
 * Reductions over score lists: mean, sum_f64 and product_f64 reject non-finite values with
 * InvalidArgument, while sum_i64 and trend_drop take any input; ema_update and percentile_rank
 * check their scalar argument first.
 */
#include "stats/reductions.hpp"

#include <algorithm>
#include <cmath>

#include "numeric/rules.hpp"
#include "stats/checks.hpp"
#include "types/error.hpp"

namespace vexhold::stats {

double mean(std::span<const double> values) {
    if (values.empty()) throw InvalidArgument("values must be non-empty");
    require_all_finite(values, "values must be finite");
    return numeric::sum(values) / static_cast<double>(values.size());
}

double sum_f64(std::span<const double> values) {
    require_all_finite(values, "values must be finite");
    return numeric::sum(values);
}

std::int64_t sum_i64(std::span<const std::int64_t> values) noexcept {
    std::int64_t total = 0;
    for (std::int64_t v : values) total = numeric::wrapping_add(total, v);
    return total;
}

double product_f64(std::span<const double> values) {
    require_all_finite(values, "values must be finite");
    double product = 1.0;
    // Finite inputs can still overflow to infinity or underflow to 0; an empty list gives 1.0.
    for (double v : values) product *= v;
    return product;
}

double ema_update(std::optional<double> previous, double value, double alpha) {
    if (!std::isfinite(value)) throw InvalidArgument("value must be finite");
    if (!(alpha > 0.0 && alpha <= 1.0)) throw InvalidArgument("alpha must be in (0, 1]");
    // Value and alpha are checked even on the first step, when there is no previous value.
    if (!previous) return value;
    if (!std::isfinite(*previous)) throw InvalidArgument("previous must be finite when provided");
    return value * alpha + *previous * (1.0 - alpha);
}

double trend_drop(std::span<const double> values) noexcept {
    const std::size_t n = values.size();
    if (n < 2) return 0.0;
    const double count = static_cast<double>(n);
    // Positions run 0..n-1, whose mean is (n-1)/2. For (3, 2, 1): x_mean 1, y_mean 2, num -2, den
    // 2, slope -1, so the drop is 2.
    const double x_mean = (count - 1.0) * 0.5;
    const double y_mean = numeric::sum(values) / count;
    double num = 0.0;
    double den = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = static_cast<double>(i) - x_mean;
        num += dx * (values[i] - y_mean);
        den += dx * dx;
    }
    const double slope = std::fabs(den) > 1e-12 ? num / den : 0.0;
    return (count - 1.0) * -slope;
}

double percentile_rank(std::span<const double> values, double value) {
    if (!std::isfinite(value)) throw InvalidArgument("value must be finite");
    // An empty list returns before its values are checked; value is checked first, so a non-finite
    // value still throws.
    if (values.empty()) return 1.0;
    require_all_finite(values, "values must be finite");
    const auto at_or_below = std::count_if(values.begin(), values.end(), [value](double v) { return v <= value; });
    return static_cast<double>(at_or_below) / static_cast<double>(values.size());
}

}  // namespace vexhold::stats
