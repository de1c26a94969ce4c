#pragma once
// Multiscalar multiplication: sum of s_i * P_i.
//
// Verification and the inner-product rounds use a variable-time Straus method over width-w NAF digits, sharing
// one chain of doublings between all terms; fixed generators bring precomputed tables so that only the points of
// a proof need tables built per call. The prover's commitments to secret bits use the constant-time variant.
#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "safety/zk/ristretto.hpp"
#include "safety/zk/scalar.hpp"

namespace vexhold::zk {

// P, 3P, 5P, ..., (2^(w-1) - 1)P: every odd digit magnitude a width-w NAF can produce.
class OddMultiples {
public:
    OddMultiples(const Point& p, unsigned width);

    unsigned width() const { return width_; }
    const Point& odd_multiple(int magnitude) const { return odd_[static_cast<std::size_t>(magnitude) >> 1]; }

private:
    unsigned width_;
    std::vector<Point> odd_;
};

// Variable time: for public scalars only (verification, and the inner-product rounds whose cost the reference
// protocol also lets depend on the witness).
class VartimeMsm {
public:
    void reserve(std::size_t terms);
    void add(const Scalar& s, const Point& p);
    // Borrows `table`, which must outlive compute().
    void add(const Scalar& s, const OddMultiples& table);
    Point compute() const;

private:
    static constexpr unsigned DYNAMIC_WIDTH = 5;
    struct Term {
        std::array<std::int8_t, 256> naf;
        const OddMultiples* table;
    };
    std::vector<Term> terms_;
    std::deque<OddMultiples> owned_;  // a deque keeps borrowed addresses stable as tables are added
};

// Constant time in the scalars: the same additions, doublings and table reads happen for every scalar value.
Point constant_time_msm(std::span<const Scalar> scalars, std::span<const Point> points);

}  // namespace vexhold::zk
