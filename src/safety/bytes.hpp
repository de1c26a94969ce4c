#pragma once
// The byte-string shapes shared by the attestation functions.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vexhold::safety {

using ByteSpan = std::span<const std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;
// A SHA-256 or HMAC-SHA256 output.
using Digest = std::array<std::uint8_t, 32>;

inline Bytes to_bytes(ByteSpan bytes) { return Bytes(bytes.begin(), bytes.end()); }

}  // namespace vexhold::safety
