#pragma once
// SHA-256 and HMAC-SHA256 over libcrypto's block functions. The hashing state is a plain value: copying it is
// how an HMAC key schedule is reused, so a keyed hash costs two compressions of its own data and no setup.
#include <cstdint>
#include <initializer_list>

#include <openssl/sha.h>

#include "safety/bytes.hpp"

namespace vexhold::safety {

class Sha256 {
public:
    Sha256() noexcept;
    Sha256& update(ByteSpan bytes) noexcept;
    Digest finish() noexcept;

    // SHA-256 of the pieces laid end to end.
    static Digest of(std::initializer_list<ByteSpan> pieces) noexcept;

private:
    SHA256_CTX state_;
};

// An HMAC-SHA256 key with its inner and outer states precomputed; immutable, so one key serves many threads.
class HmacSha256 {
public:
    explicit HmacSha256(ByteSpan key) noexcept;

    // The tag of the pieces laid end to end.
    Digest tag(std::initializer_list<ByteSpan> pieces) const noexcept;

private:
    Sha256 inner_;
    Sha256 outer_;
};

}  // namespace vexhold::safety
