#pragma once
// Scalars of ristretto255 (integers modulo the group order l), as a value type over libdecaf.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <decaf/point_255.h>

namespace vexhold::zk {

using ScalarBytes = std::array<std::uint8_t, 32>;

class Scalar {
public:
    Scalar() = default;  // zero

    static Scalar zero() { return {}; }
    static Scalar one();
    static Scalar from_u64(std::uint64_t value);
    // Little-endian bytes that must already be reduced: anything >= l (bit 255 included) is refused, never
    // reduced, so that one proof has exactly one byte encoding.
    static std::optional<Scalar> from_canonical_bytes(std::span<const std::uint8_t, 32> bytes);
    // 64 little-endian bytes reduced mod l: the uniform map used for challenges and random scalars.
    static Scalar from_bytes_wide(std::span<const std::uint8_t, 64> bytes);

    ScalarBytes to_bytes() const;
    bool is_zero() const;
    // 1/s; zero has no inverse and maps to zero.
    Scalar invert() const;

    friend Scalar operator+(const Scalar& a, const Scalar& b);
    friend Scalar operator-(const Scalar& a, const Scalar& b);
    friend Scalar operator*(const Scalar& a, const Scalar& b);
    friend Scalar operator-(const Scalar& a);
    Scalar& operator+=(const Scalar& b) { return *this = *this + b; }
    Scalar& operator*=(const Scalar& b) { return *this = *this * b; }
    friend bool operator==(const Scalar& a, const Scalar& b);

    // Overwrites the value in a way the compiler cannot drop; for blindings and witnesses.
    void wipe();

    const decaf_255_scalar_s* raw() const { return value_; }

private:
    decaf_255_scalar_t value_{};
};

// Wipes a run of secret scalars, e.g. a witness vector, when it goes out of use.
void wipe(std::span<Scalar> scalars);

}  // namespace vexhold::zk
