#pragma once
// A binary Merkle tree over leaves the caller has already hashed. The node format is shared with roots stored
// elsewhere, so it never changes: node = SHA-256(0x01 || left || right), leaves are used as they are, and the
// last node of an odd level is paired with itself.
#include <cstdint>
#include <span>
#include <vector>

#include "safety/bytes.hpp"

namespace vexhold::safety {

Digest hash_node(ByteSpan left, ByteSpan right) noexcept;

// The root of a non-empty leaf list; one leaf is its own root, returned unchanged.
Bytes merkle_root(std::span<const ByteSpan> leaves);

// The siblings that lead from leaves[index] to the root, the lowest first; the root itself is not included.
std::vector<Bytes> merkle_auth_path(std::span<const ByteSpan> leaves, std::uint64_t index);

// The root reached by walking `leaf` up through `siblings`; bits of `index` beyond the path are ignored.
Bytes merkle_walk_path(ByteSpan leaf, std::uint64_t index, std::span<const ByteSpan> siblings);

}  // namespace vexhold::safety
