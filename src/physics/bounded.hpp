#pragma once
// Histories with a cap and sizes derived from host values: neither may grow or wrap past its bound.
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "types/error.hpp"

namespace vexhold::physics {

// Appends `value` to a history (oldest first) and keeps only the newest `cap` entries (none for a cap of 0).
inline void push_capped(std::vector<double>& history, double value, std::size_t cap) {
    history.push_back(value);
    if (history.size() > cap) history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(cap));
}

// a + b, or the largest size when that would wrap: a window of the largest size then simply never fills.
constexpr std::size_t saturating_add(std::size_t a, std::size_t b) noexcept {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

// n comes from the host: refuse one whose n x n field could not even be addressed, before anything is
// allocated (a merely huge field fails its allocation instead).
inline std::size_t checked_field_order(std::size_t n) {
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max() / sizeof(double);
    if (n != 0 && n > most / n) throw InvalidArgument("n is too large for an n x n field: " + std::to_string(n));
    return n;
}

}  // namespace vexhold::physics
