#include "safety/challenge.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>

#include <openssl/crypto.h>

#include "safety/sha256.hpp"
#include "types/error.hpp"

namespace vexhold::safety {
namespace {

// The verifier derives the same indices with this key, so it is part of the exchange's format.
constexpr std::string_view CHALLENGE_KEY = "quarnel-io/field-proofs/index-sampler/rev3-abc";

const HmacSha256& challenge_hmac() {
    static const HmacSha256 hmac(
        ByteSpan(reinterpret_cast<const std::uint8_t*>(CHALLENGE_KEY.data()), CHALLENGE_KEY.size()));
    return hmac;
}

constexpr std::uint64_t TAGS_PER_INDEX = 16;
constexpr std::uint64_t MAX_U64 = std::numeric_limits<std::uint64_t>::max();
// A result is filled a little at a time; this bounds what is reserved before any index has been found.
constexpr std::uint64_t INITIAL_RESERVE = 1024;

std::optional<std::uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

std::optional<Digest> decode_mac(std::string_view text) {
    Digest out;
    if (text.size() != 2 * out.size()) return std::nullopt;
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto high = hex_digit(text[2 * i]);
        auto low = hex_digit(text[2 * i + 1]);
        if (!high || !low) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return out;
}

}  // namespace

std::vector<std::uint64_t> derive_challenge_indices(ByteSpan seed_material, std::uint64_t sample_count,
                                                    std::uint64_t challenge_size) {
    if (sample_count == 0) throw InvalidArgument("sample_count must be positive");
    std::vector<std::uint64_t> indices;
    if (challenge_size == 0) return indices;

    // The tag budget saturates instead of wrapping for a huge challenge_size.
    const std::uint64_t tag_budget =
        challenge_size > MAX_U64 / TAGS_PER_INDEX ? MAX_U64 : challenge_size * TAGS_PER_INDEX;
    // Words are 32-bit, so no more than min(sample_count, 2^32) distinct indices exist; once all of them are
    // found, further tags cannot change the result and the loop may stop early.
    const std::uint64_t reachable = std::min(challenge_size, std::min<std::uint64_t>(sample_count, 1ull << 32));
    indices.reserve(std::min(reachable, INITIAL_RESERVE));
    std::unordered_set<std::uint32_t> seen;
    seen.reserve(std::min(reachable, INITIAL_RESERVE));

    const HmacSha256& hmac = challenge_hmac();
    for (std::uint64_t counter = 0; counter < tag_budget; ++counter) {
        std::uint8_t block[8];
        for (int b = 0; b < 8; ++b) block[b] = static_cast<std::uint8_t>(counter >> (56 - 8 * b));
        Digest tag = hmac.tag({seed_material, ByteSpan(block)});
        for (std::size_t w = 0; w < 8 && indices.size() < reachable; ++w) {
            std::uint32_t word = static_cast<std::uint32_t>(tag[4 * w]) << 24 |
                                 static_cast<std::uint32_t>(tag[4 * w + 1]) << 16 |
                                 static_cast<std::uint32_t>(tag[4 * w + 2]) << 8 | tag[4 * w + 3];
            auto index = static_cast<std::uint32_t>(word % sample_count);
            if (seen.insert(index).second) indices.push_back(index);
        }
        if (indices.size() >= reachable) break;
    }
    return indices;
}

bool verify_reality_anchor_mac(ByteSpan key, ByteSpan canonical_payload, std::string_view mac_hex) {
    std::optional<Digest> expected = decode_mac(mac_hex);
    if (!expected) return false;
    Digest tag = HmacSha256(key).tag({canonical_payload});
    return CRYPTO_memcmp(tag.data(), expected->data(), tag.size()) == 0;
}

}  // namespace vexhold::safety
