#pragma once
// Reductions and smoothing over lists of scores.
#include <cstdint>
#include <optional>
#include <span>

namespace vexhold::stats {

double mean(std::span<const double> values);
double sum_f64(std::span<const double> values);
std::int64_t sum_i64(std::span<const std::int64_t> values) noexcept;
double product_f64(std::span<const double> values);

// One step of an exponential moving average; without a previous value the average starts at `value`.
double ema_update(std::optional<double> previous, double value, double alpha);

// The least-squares slope of the values against their positions, reported as the drop across the window:
// positive when the scores fall.
double trend_drop(std::span<const double> values) noexcept;

// The share of values at or below `value`; 1.0 for an empty list.
double percentile_rank(std::span<const double> values, double value);

}  // namespace vexhold::stats
