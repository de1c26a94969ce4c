#pragma once
// Floating-point rules shared by every numeric subsystem. Results are compared bit for bit with a reference,
// so sums run strictly left to right, minima and maxima have one fixed NaN policy, and sorting uses the IEEE
// totalOrder predicate instead of `<` (which is not a strict weak order once NaN appears).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace vexhold::numeric {

// Left-to-right sum starting from -0.0, the additive identity that keeps the sign of an all-negative-zero sum:
// an empty sum is -0.0.
inline double sum(std::span<const double> values) noexcept {
    double total = -0.0;
    for (double v : values) total += v;
    return total;
}

// The squares summed left to right from `start`: from -0.0 unless a caller needs an empty sum to be +0.0.
inline double sum_of_squares(std::span<const double> values, double start = -0.0) noexcept {
    double total = start;
    for (double v : values) total += v * v;
    return total;
}

// Whether every value is a number other than an infinity (an empty list passes).
inline bool all_finite(std::span<const double> values) noexcept {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Minimum and maximum that ignore a NaN operand when the other is a number, and order -0.0 below +0.0.
inline double min(double a, double b) noexcept {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    if (a == b) return std::signbit(a) ? a : b;
    return a < b ? a : b;
}

inline double max(double a, double b) noexcept {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    if (a == b) return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

// The NaN-ignoring maximum of a list, folded from -inf: an empty or all-NaN list gives -inf.
inline double max_of(std::span<const double> values) noexcept {
    double m = -std::numeric_limits<double>::infinity();
    for (double v : values) m = max(m, v);
    return m;
}

// Clamps into [lo, hi]; NaN stays NaN. Callers pass lo <= hi.
inline double clamp(double x, double lo, double hi) noexcept {
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

// The IEEE 754 totalOrder key: -NaN < -inf < ... < -0.0 < +0.0 < ... < +inf < +NaN.
inline std::int64_t total_order_key(double x) noexcept {
    auto bits = std::bit_cast<std::int64_t>(x);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

inline bool total_order_less(double a, double b) noexcept { return total_order_key(a) < total_order_key(b); }

// Stable ascending sort by totalOrder.
template <class Range>
void sort_total_order(Range& values) {
    std::stable_sort(std::begin(values), std::end(values), total_order_less);
}

// Two's-complement addition without the undefined behaviour of signed overflow.
inline std::int64_t wrapping_add(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

}  // namespace vexhold::numeric
