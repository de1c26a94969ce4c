// The block-level SHA-256 calls are deprecated in favour of EVP, but EVP has no cheap copy of a midstate: a
// duplicated EVP context allocates, and the precomputed HMAC states below are copied once per tag.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "safety/sha256.hpp"

#include <algorithm>
#include <array>

namespace vexhold::safety {

Sha256::Sha256() noexcept { SHA256_Init(&state_); }

Sha256& Sha256::update(ByteSpan bytes) noexcept {
    SHA256_Update(&state_, bytes.data(), bytes.size());
    return *this;
}

Digest Sha256::finish() noexcept {
    Digest out;
    SHA256_Final(out.data(), &state_);
    return out;
}

Digest Sha256::of(std::initializer_list<ByteSpan> pieces) noexcept {
    Sha256 hash;
    for (ByteSpan piece : pieces) hash.update(piece);
    return hash.finish();
}

HmacSha256::HmacSha256(ByteSpan key) noexcept {
    constexpr std::size_t block = 64;
    std::array<std::uint8_t, block> padded{};
    if (key.size() > block) {
        Digest short_key = Sha256::of({key});
        std::copy(short_key.begin(), short_key.end(), padded.begin());
    } else {
        std::copy(key.begin(), key.end(), padded.begin());
    }
    std::array<std::uint8_t, block> pad;
    std::transform(padded.begin(), padded.end(), pad.begin(), [](std::uint8_t b) { return b ^ 0x36; });
    inner_.update(pad);
    std::transform(padded.begin(), padded.end(), pad.begin(), [](std::uint8_t b) { return b ^ 0x5c; });
    outer_.update(pad);
}

Digest HmacSha256::tag(std::initializer_list<ByteSpan> pieces) const noexcept {
    Sha256 inner = inner_;
    for (ByteSpan piece : pieces) inner.update(piece);
    Digest inner_digest = inner.finish();
    Sha256 outer = outer_;
    return outer.update(inner_digest).finish();
}

}  // namespace vexhold::safety
