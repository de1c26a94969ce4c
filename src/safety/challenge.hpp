#pragma once
// The two keyed checks of an attestation exchange: the challenge indices a prover must open, derived from its
// commitment root exactly as the verifier derives them, and the MAC over a containment reality-anchor payload.
#include <cstdint>
#include <string_view>
#include <vector>

#include "safety/bytes.hpp"

namespace vexhold::safety {

// Up to `challenge_size` distinct indices in [0, sample_count), in order of first appearance: HMAC-SHA256
// under the fixed challenge key over seed_material || counter (8 bytes, big-endian), each tag read as eight
// big-endian 32-bit words reduced modulo sample_count. At most 16 x challenge_size tags are drawn; when they
// run out the list comes back short.
std::vector<std::uint64_t> derive_challenge_indices(ByteSpan seed_material, std::uint64_t sample_count,
                                                    std::uint64_t challenge_size);

// True when mac_hex (64 hex digits of either case) is HMAC-SHA256(key, canonical_payload). Malformed text is
// simply False; the comparison examines every byte whatever the earlier ones gave.
bool verify_reality_anchor_mac(ByteSpan key, ByteSpan canonical_payload, std::string_view mac_hex);

}  // namespace vexhold::safety
