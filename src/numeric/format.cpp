#include "format.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace vexhold::numeric {
namespace {

// Fixed notation of a finite double never needs more than 1100 characters (the smallest subnormal
// has 1074 fractional digits); `decimals` is capped by the callers' small precisions.
constexpr std::size_t MAX_FIXED_CHARS = 1200;

const char* non_finite_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "inf" : "-inf";
}

}  // namespace

std::string format_float(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    // Fixed notation in to_chars minimises characters, not digits, and so prints the exact binary value of a
    // large integral double (1e23 as 99999999999999991611392). The shortest round-trip digits come from the
    // scientific form ("d.ddde+XX"); the point is then placed by hand and the rest padded with zeros.
    char buffer[32];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t mark = text.find('e');
    std::string digits(text.substr(0, 1));
    if (mark > 1) digits.append(text.substr(2, mark - 2));
    int exponent = 0;
    std::from_chars(buffer + mark + (text[mark + 1] == '+' ? 2 : 1), end, exponent);

    // How many digits stand before the point: "15" with exponent 300 is 15 followed by 299 zeros.
    const long before_point = exponent + 1;
    const long count = static_cast<long>(digits.size());
    std::string out = std::signbit(value) ? "-" : "";
    if (before_point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-before_point), '0');
        out += digits;
    } else if (before_point >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(before_point - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(before_point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(before_point));
    }
    return out;
}

std::string format_fixed(double value, int decimals) {
    if (!std::isfinite(value)) return non_finite_text(value);
    char buffer[MAX_FIXED_CHARS + 64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc{}) return format_float(value);
    return std::string(buffer, end);
}

}  // namespace vexhold::numeric
