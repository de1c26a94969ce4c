/*
 * Wraps libdecaf's decaf_255 scalar routines in the Scalar value type, whose zero-initialised
 * storage is the zero scalar. Each operation writes into a fresh Scalar and returns it by value.
 * Parsing has two paths: from_canonical_bytes refuses unreduced input and can fail, while
 * from_bytes_wide reduces 64 bytes mod l and cannot.
 */
#include "safety/zk/scalar.hpp"

namespace vexhold::zk {

Scalar Scalar::one() {
    Scalar s;
    decaf_255_scalar_copy(s.value_, decaf_255_scalar_one);
    return s;
}

Scalar Scalar::from_u64(std::uint64_t value) {
    Scalar s;
    decaf_255_scalar_set_unsigned(s.value_, value);
    return s;
}

std::optional<Scalar> Scalar::from_canonical_bytes(std::span<const std::uint8_t, 32> bytes) {
    Scalar s;
    // On a refused encoding the partly written s is dropped and the caller gets nullopt.
    if (!decaf_successful(decaf_255_scalar_decode(s.value_, bytes.data()))) return std::nullopt;
    return s;
}

Scalar Scalar::from_bytes_wide(std::span<const std::uint8_t, 64> bytes) {
    Scalar s;
    decaf_255_scalar_decode_long(s.value_, bytes.data(), bytes.size());
    return s;
}

ScalarBytes Scalar::to_bytes() const {
    ScalarBytes out{};
    decaf_255_scalar_encode(out.data(), value_);
    return out;
}

// Tests against a default-constructed Scalar, which is zero, through libdecaf's equality.
bool Scalar::is_zero() const { return *this == Scalar{}; }

Scalar Scalar::invert() const {
    Scalar s;
    const decaf_error_t invertible = decaf_255_scalar_invert(s.value_, value_);
    static_cast<void>(invertible);  // zero maps to zero; callers that care test is_zero() first
    return s;
}

Scalar operator+(const Scalar& a, const Scalar& b) {
    Scalar s;
    decaf_255_scalar_add(s.value_, a.value_, b.value_);
    return s;
}

Scalar operator-(const Scalar& a, const Scalar& b) {
    Scalar s;
    decaf_255_scalar_sub(s.value_, a.value_, b.value_);
    return s;
}

Scalar operator*(const Scalar& a, const Scalar& b) {
    Scalar s;
    decaf_255_scalar_mul(s.value_, a.value_, b.value_);
    return s;
}

// Negation as 0 - a mod l; for example, -one() is l - 1.
Scalar operator-(const Scalar& a) { return Scalar{} - a; }

bool operator==(const Scalar& a, const Scalar& b) { return decaf_255_scalar_eq(a.value_, b.value_) != 0; }

void Scalar::wipe() { decaf_255_scalar_destroy(value_); }

// Wipes each element in place through Scalar::wipe, so a whole witness or blinding vector is
// cleared with one call.
void wipe(std::span<Scalar> scalars) {
    for (Scalar& s : scalars) s.wipe();
}

}  // namespace vexhold::zk
