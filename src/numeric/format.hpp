#pragma once
// How numbers read inside messages and representations.
#include <string>

namespace vexhold::numeric {

// The shortest decimal that reads back to the same double, never in exponent form: 0.6 -> "0.6", 1.0 -> "1",
// 1e20 -> "100000000000000000000", -0.0 -> "-0"; NaN -> "NaN", infinities -> "inf" and "-inf". Large values are
// their shortest digits padded with zeros: 1e23 -> "100000000000000000000000", 2^63 -> "9223372036854776000".
std::string format_float(double value);

// Exactly `decimals` digits after the point, correctly rounded: format_fixed(0.2, 4) -> "0.2000".
std::string format_fixed(double value, int decimals);

inline const char* format_bool(bool value) { return value ? "true" : "false"; }

}  // namespace vexhold::numeric
