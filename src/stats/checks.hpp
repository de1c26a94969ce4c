#pragma once
// Argument checks the statistics share.
#include <span>

#include "numeric/rules.hpp"
#include "types/error.hpp"

namespace vexhold::stats {

inline void require_all_finite(std::span<const double> values, const char* message) {
    if (!numeric::all_finite(values)) throw InvalidArgument(message);
}

}  // namespace vexhold::stats
