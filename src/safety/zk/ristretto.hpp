#pragma once
// Points of the ristretto255 group as a value type over libdecaf, whose decaf_255 encoding is byte-for-byte
// ristretto255 (RFC 9496).
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <decaf/point_255.h>

#include "safety/zk/scalar.hpp"

namespace vexhold::zk {

// The 32-byte wire form. Proofs carry points in this form and decompress them only when they are verified.
using CompressedPoint = std::array<std::uint8_t, 32>;

class Point {
public:
    Point();  // identity

    static Point identity() { return {}; }
    static Point basepoint();
    static std::optional<Point> decompress(std::span<const std::uint8_t> bytes);
    // The RFC 9496 one-way map: each 32-byte half goes through Elligator, and the two points are added.
    static Point from_uniform_bytes(std::span<const std::uint8_t, 64> bytes);

    CompressedPoint compress() const;
    bool is_identity() const;

    friend Point operator+(const Point& a, const Point& b);
    friend Point operator-(const Point& a, const Point& b);
    friend Point operator-(const Point& a);
    Point& operator+=(const Point& b);
    Point& operator-=(const Point& b);
    Point doubled() const;
    // Constant-time in the scalar.
    friend Point operator*(const Scalar& s, const Point& p);
    friend bool operator==(const Point& a, const Point& b);

    // Constant-time: copies `other` into this point when `mask` is all ones, keeps it when zero.
    void conditional_assign(const Point& other, std::uint64_t mask);

    decaf_255_point_s* raw() { return value_; }
    const decaf_255_point_s* raw() const { return value_; }

private:
    decaf_255_point_t value_;
};

}  // namespace vexhold::zk
