/*
 * Computes sums of scalar times point in two ways. VartimeMsm collects terms, each a width-w NAF
 * digit array and an odd-multiples table that is either borrowed or owned. compute() runs one
 * chain of doublings, shared by all terms, from the highest nonzero digit and adds or subtracts a
 * table entry for each nonzero digit. constant_time_msm builds [P..8P] tables per point and
 * recodes the scalars into signed radix-16 digits. It reads every table entry at each lookup and
 * doubles four times between digit positions.
 */
#include "safety/zk/msm.hpp"

#include <algorithm>
#include <cstring>

#include <decaf/common.h>

namespace vexhold::zk {
namespace {

// Width-w non-adjacent form: digits are zero or odd with |d| < 2^(w-1), and any w consecutive digits hold at
// most one nonzero. Scalars are below 2^253, so the final carry still lands inside 256 digits.
void non_adjacent_form(const Scalar& s, unsigned width, std::array<std::int8_t, 256>& naf) {
    const ScalarBytes bytes = s.to_bytes();
    std::array<std::uint64_t, 5> words{};
    // Packs the 32 little-endian bytes into four words. The fifth word stays zero, so a window
    // that reads words[word + 1] near bit 256 stays in bounds.
    for (int i = 0; i < 32; ++i) words[i / 8] |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i % 8));

    naf.fill(0);
    const std::uint64_t window_size = 1ULL << width;
    const std::uint64_t window_mask = window_size - 1;
    std::uint64_t carry = 0;
    unsigned pos = 0;
    while (pos < 256) {
        const unsigned word = pos / 64;
        const unsigned bit = pos % 64;
        std::uint64_t bits = words[word] >> bit;
        if (bit + width > 64) bits |= words[word + 1] << (64 - bit);
        // Worked example with width 5 (window_size 32): window 19 is at least 16, so the digit is
        // 19 - 32 = -13 and 1 is carried; window 7 gives digit 7 and no carry.
        const std::uint64_t window = carry + (bits & window_mask);
        if ((window & 1) == 0) {
            // An even window yields a zero digit here; the carry is kept and applies one bit
            // higher.
            ++pos;
            continue;
        }
        if (window < window_size / 2) {
            carry = 0;
            naf[pos] = static_cast<std::int8_t>(window);
        } else {
            carry = 1;
            naf[pos] = static_cast<std::int8_t>(static_cast<std::int64_t>(window) - static_cast<std::int64_t>(window_size));
        }
        pos += width;
    }
}

// Signed radix-16 digits in [-8, 8), least significant first; branch-free so it is safe on secrets.
std::array<std::int8_t, 64> radix16(const Scalar& s) {
    const ScalarBytes bytes = s.to_bytes();
    std::array<std::int8_t, 64> digits{};
    for (int i = 0; i < 32; ++i) {
        digits[2 * i] = static_cast<std::int8_t>(bytes[i] & 15);
        digits[2 * i + 1] = static_cast<std::int8_t>(bytes[i] >> 4);
    }
    for (int i = 0; i < 63; ++i) {
        // (d + 8) >> 4 is 1 exactly when d >= 8. For example, 13 becomes -3 and 1 is carried into
        // the next digit. The top digit takes the last carry without being recoded.
        const std::int8_t carry = static_cast<std::int8_t>((digits[i] + 8) >> 4);
        digits[i] = static_cast<std::int8_t>(digits[i] - (carry << 4));
        digits[i + 1] = static_cast<std::int8_t>(digits[i + 1] + carry);
    }
    return digits;
}

// All ones when a == b, else zero, without a branch.
std::uint64_t equal_mask(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t x = a ^ b;
    // x | -x has its top bit set for any nonzero x, so the shift gives 1 or 0, and subtracting 1
    // turns that into 0 or all ones.
    return ((x | (0 - x)) >> 63) - 1;
}

// digit * P from the table [P, 2P, ..., 8P], reading every entry whatever the digit.
Point constant_time_lookup(const std::array<Point, 8>& table, std::int8_t digit) {
    const auto sign_mask = static_cast<std::uint64_t>(static_cast<std::int64_t>(digit) >> 7);  // all ones if < 0
    // Absolute value in two's complement: when sign_mask is all ones, (d ^ mask) - mask is -d, so
    // -5 gives 5. Digit 0 matches no entry and leaves out default-constructed.
    const std::uint64_t magnitude = (static_cast<std::uint64_t>(static_cast<std::int64_t>(digit)) ^ sign_mask) - sign_mask;
    Point out;
    for (std::uint64_t j = 1; j <= 8; ++j) out.conditional_assign(table[j - 1], equal_mask(magnitude, j));
    const Point negated = -out;
    out.conditional_assign(negated, sign_mask);
    return out;
}

}  // namespace

OddMultiples::OddMultiples(const Point& p, unsigned width) : width_(width) {
    // Width w gives 2^(w-2) entries: width 5 gives 8 entries (P, 3P, ..., 15P), which covers every
    // NAF magnitude below 16.
    const std::size_t count = std::size_t{1} << (width - 2);
    odd_.reserve(count);
    odd_.push_back(p);
    const Point twice = p.doubled();
    for (std::size_t i = 1; i < count; ++i) odd_.push_back(odd_.back() + twice);
}

void VartimeMsm::reserve(std::size_t terms) { terms_.reserve(terms); }

// The table built for p is stored in owned_ and the term borrows it from there.
void VartimeMsm::add(const Scalar& s, const Point& p) { add(s, owned_.emplace_back(p, DYNAMIC_WIDTH)); }

void VartimeMsm::add(const Scalar& s, const OddMultiples& table) {
    Term& term = terms_.emplace_back();
    term.table = &table;
    non_adjacent_form(s, table.width(), term.naf);
}

Point VartimeMsm::compute() const {
    // Finds the highest index that is nonzero in any term. With no terms or only zero scalars, top
    // stays -1 and compute returns a default Point.
    int top = -1;
    for (const Term& term : terms_) {
        for (int i = 255; i > top; --i) {
            if (term.naf[i] != 0) {
                top = i;
                break;
            }
        }
    }
    Point acc;
    for (int i = top; i >= 0; --i) {
        acc = acc.doubled();
        for (const Term& term : terms_) {
            const int digit = term.naf[i];
            if (digit > 0) {
                acc += term.table->odd_multiple(digit);
            } else if (digit < 0) {
                acc -= term.table->odd_multiple(-digit);
            }
        }
    }
    return acc;
}

Point constant_time_msm(std::span<const Scalar> scalars, std::span<const Point> points) {
    const std::size_t n = std::min(scalars.size(), points.size());
    std::vector<std::array<Point, 8>> tables(n);
    std::vector<std::array<std::int8_t, 64>> digits(n);
    for (std::size_t k = 0; k < n; ++k) {
        tables[k][0] = points[k];
        for (std::size_t j = 1; j < 8; ++j) tables[k][j] = tables[k][j - 1] + points[k];
        digits[k] = radix16(scalars[k]);
    }
    Point acc;
    for (int i = 63; i >= 0; --i) {
        // There is no doubling before the first digit; between positions, four doublings multiply
        // by 16 to match the radix.
        if (i != 63) {
            for (int d = 0; d < 4; ++d) acc = acc.doubled();
        }
        for (std::size_t k = 0; k < n; ++k) acc += constant_time_lookup(tables[k], digits[k][i]);
    }
    // The digits come from secret scalars, so they are wiped before returning.
    decaf_bzero(digits.data(), digits.size() * sizeof(digits[0]));
    return acc;
}

}  // namespace vexhold::zk
