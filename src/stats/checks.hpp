#pragma once
// Argument checks the statistics share.
#include <algorithm>
#include <cmath>
#include <span>

#include "types/error.hpp"

namespace vexhold::stats {

inline void require_all_finite(std::span<const double> values, const char* message) {
    if (!std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
        throw InvalidArgument(message);
    }
}

}  // namespace vexhold::stats
