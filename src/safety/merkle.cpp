/*
 * Builds Merkle roots and authentication paths by hashing one level at a time. The first pass
 * reads the caller's leaf spans into a digest vector, and every later pass rewrites that vector in
 * place at half its size until one digest remains. The path builder records each level's sibling
 * before hashing that level. The walker recombines a leaf with those siblings, choosing left or
 * right from successive bits of the index.
 */
#include "safety/merkle.hpp"

#include <algorithm>
#include <string>

#include "safety/sha256.hpp"
#include "types/error.hpp"

namespace vexhold::safety {
namespace {

// The byte placed before left || right in every node message.
constexpr std::uint8_t NODE_PREFIX[] = {0x01};

void require_leaves(std::span<const ByteSpan> leaves) {
    if (leaves.empty()) throw InvalidArgument("leaves must be non-empty");
}

// Level 0 holds leaves of any length; every level above holds 32-byte digests.
std::vector<Digest> hash_leaf_level(std::span<const ByteSpan> leaves) {
    // Rounded up: five leaves give three parents, and the last one hashes leaf 4 with itself.
    std::vector<Digest> next((leaves.size() + 1) / 2);
    for (std::size_t k = 0; k < next.size(); ++k) {
        ByteSpan left = leaves[2 * k];
        ByteSpan right = 2 * k + 1 < leaves.size() ? leaves[2 * k + 1] : left;
        next[k] = hash_node(left, right);
    }
    return next;
}

// Replaces a digest level by the one above it, in place: node k reads nodes 2k and 2k+1, which no earlier
// write has touched.
void hash_digest_level(std::vector<Digest>& level) {
    const std::size_t n = level.size();
    const std::size_t half = (n + 1) / 2;
    for (std::size_t k = 0; k < half; ++k) {
        const Digest& left = level[2 * k];
        const Digest& right = 2 * k + 1 < n ? level[2 * k + 1] : left;
        level[k] = hash_node(left, right);
    }
    level.resize(half);
}

}  // namespace

Digest hash_node(ByteSpan left, ByteSpan right) noexcept {
    // Both routes hash the same bytes; this one only avoids feeding three pieces separately.
    if (left.size() == 32 && right.size() == 32) {
        // The common case, digest under digest: one contiguous 65-byte message.
        std::uint8_t message[65];
        message[0] = NODE_PREFIX[0];
        std::copy(left.begin(), left.end(), message + 1);
        std::copy(right.begin(), right.end(), message + 33);
        return Sha256::of({ByteSpan(message)});
    }
    return Sha256::of({ByteSpan(NODE_PREFIX), left, right});
}

Bytes merkle_root(std::span<const ByteSpan> leaves) {
    require_leaves(leaves);
    // No hashing at all for a single leaf, so this root may have any length, not just 32 bytes.
    if (leaves.size() == 1) return to_bytes(leaves[0]);
    std::vector<Digest> level = hash_leaf_level(leaves);
    while (level.size() > 1) hash_digest_level(level);
    return to_bytes(level[0]);
}

std::vector<Bytes> merkle_auth_path(std::span<const ByteSpan> leaves, std::uint64_t index) {
    require_leaves(leaves);
    if (index >= leaves.size()) {
        throw InvalidArgument("index " + std::to_string(index) + " out of range (n=" +
                              std::to_string(leaves.size()) + ")");
    }
    std::vector<Bytes> path;
    if (leaves.size() == 1) return path;
    // Generic over the leaf spans and a digest level; the sibling of a last odd node is the node
    // itself, matching the self-pairing in the level hashers.
    auto sibling_of = [](auto level, std::uint64_t i) {
        std::uint64_t s = i ^ 1;
        return to_bytes(s < level.size() ? level[s] : level[i]);
    };
    path.push_back(sibling_of(leaves, index));
    std::vector<Digest> level = hash_leaf_level(leaves);
    // Position of the parent on the next level. With 8 leaves, index 5 records sibling 4, becomes
    // 2 and records sibling 3, then becomes 1 and records sibling 0.
    index /= 2;
    while (level.size() > 1) {
        path.push_back(sibling_of(std::span<const Digest>(level), index));
        hash_digest_level(level);
        index /= 2;
    }
    return path;
}

Bytes merkle_walk_path(ByteSpan leaf, std::uint64_t index, std::span<const ByteSpan> siblings) {
    if (siblings.empty()) return to_bytes(leaf);
    // An odd index means the node is a right child, so the sibling goes on the left.
    Digest node = (index & 1) ? hash_node(siblings[0], leaf) : hash_node(leaf, siblings[0]);
    for (ByteSpan sibling : siblings.subspan(1)) {
        index >>= 1;
        node = (index & 1) ? hash_node(sibling, node) : hash_node(node, sibling);
    }
    return to_bytes(node);
}

}  // namespace vexhold::safety
