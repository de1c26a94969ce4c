/*
 * Wraps libdecaf's decaf_255 point routines in the Point value type. Each operation
 * default-constructs its result at the identity and lets libdecaf write into that result's value_.
 * decompress is the only path that can fail: it rejects a wrong length or a failed decode.
 * basepoint, from_uniform_bytes and the arithmetic operators always produce a point.
 * conditional_assign works on the coordinate limbs directly, so choosing between two points takes
 * no branch.
 */
#include "safety/zk/ristretto.hpp"

namespace vexhold::zk {
namespace {

// Branch-free select: with mask all ones each limb becomes dst ^ (dst ^ src) = src, and with mask
// zero the xor term vanishes and dst stays unchanged.
void select_limbs(gf_25519_s& dst, const gf_25519_s& src, std::uint64_t mask) {
    for (std::size_t i = 0; i < sizeof(dst.limb) / sizeof(dst.limb[0]); ++i) {
        dst.limb[i] ^= (dst.limb[i] ^ src.limb[i]) & mask;
    }
}

}  // namespace

Point::Point() { decaf_255_point_copy(value_, decaf_255_point_identity); }

Point Point::basepoint() {
    Point p;
    decaf_255_point_copy(p.value_, decaf_255_point_base);
    return p;
}

std::optional<Point> Point::decompress(std::span<const std::uint8_t> bytes) {
    // The size check comes first, so bytes.data() is only read when exactly DECAF_255_SER_BYTES
    // are present.
    if (bytes.size() != DECAF_255_SER_BYTES) return std::nullopt;
    Point p;
    if (!decaf_successful(decaf_255_point_decode(p.value_, bytes.data(), DECAF_TRUE))) return std::nullopt;
    return p;
}

Point Point::from_uniform_bytes(std::span<const std::uint8_t, 64> bytes) {
    Point p;
    decaf_255_point_from_hash_uniform(p.value_, bytes.data());
    return p;
}

CompressedPoint Point::compress() const {
    CompressedPoint out{};
    decaf_255_point_encode(out.data(), value_);
    return out;
}

// Compares against a freshly built identity through group equality rather than bytes, so any
// internal representation of the identity counts.
bool Point::is_identity() const { return *this == Point{}; }

Point operator+(const Point& a, const Point& b) {
    Point p;
    decaf_255_point_add(p.value_, a.value_, b.value_);
    return p;
}

Point operator-(const Point& a, const Point& b) {
    Point p;
    decaf_255_point_sub(p.value_, a.value_, b.value_);
    return p;
}

Point operator-(const Point& a) {
    Point p;
    decaf_255_point_negate(p.value_, a.value_);
    return p;
}

Point& Point::operator+=(const Point& b) {
    decaf_255_point_add(value_, value_, b.value_);
    return *this;
}

Point& Point::operator-=(const Point& b) {
    decaf_255_point_sub(value_, value_, b.value_);
    return *this;
}

Point Point::doubled() const {
    Point p;
    decaf_255_point_double(p.value_, value_);
    return p;
}

Point operator*(const Scalar& s, const Point& p) {
    Point out;
    decaf_255_point_scalarmul(out.value_, p.value_, s.raw());
    return out;
}

bool operator==(const Point& a, const Point& b) { return decaf_255_point_eq(a.value_, b.value_) != 0; }

// All four extended coordinates go through the same mask, so with a mask of zero or all ones the
// result is wholly this point or wholly other, never a mix.
void Point::conditional_assign(const Point& other, std::uint64_t mask) {
    select_limbs(value_->x[0], other.value_->x[0], mask);
    select_limbs(value_->y[0], other.value_->y[0], mask);
    select_limbs(value_->z[0], other.value_->z[0], mask);
    select_limbs(value_->t[0], other.value_->t[0], mask);
}

}  // namespace vexhold::zk
