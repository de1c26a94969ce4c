#pragma once
// Histories with a cap and sizes derived from host values: neither may grow or wrap past its bound.
#include <cstddef>
#include <limits>
#include <vector>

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

}  // namespace vexhold::physics
