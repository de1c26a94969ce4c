#include "format.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vexhold::numeric {
namespace {

// Fixed notation of a finite double never needs more than 1100 characters (the smallest subnormal
// has 1074 fractional digits); `decimals` is capped by the callers' small precisions.
constexpr std::size_t max_fixed_chars = 1200;

const char* non_finite_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "inf" : "-inf";
}

}  // namespace

std::string format_float(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    char buffer[max_fixed_chars];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc{}) return "NaN";  // unreachable: the buffer holds every finite double
    return std::string(buffer, end);
}

std::string format_fixed(double value, int decimals) {
    if (!std::isfinite(value)) return non_finite_text(value);
    char buffer[max_fixed_chars + 64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc{}) return format_float(value);
    return std::string(buffer, end);
}

}  // namespace vexhold::numeric
