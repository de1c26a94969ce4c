#pragma once
// Fresh randomness from the operating system for blinding factors and the verifier's batching scalar.
// There is deliberately no seeded or deterministic variant.
#include <cstdint>
#include <span>

#include "safety/zk/scalar.hpp"

namespace vexhold::zk {

// Throws InternalFault when the entropy source fails: a fault, not a refusal of the caller's input.
void fill_from_os(std::span<std::uint8_t> out);

// 64 bytes from the OS reduced mod l, so the result is uniform to within 2^-250.
Scalar random_scalar();

}  // namespace vexhold::zk
