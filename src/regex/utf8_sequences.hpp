#pragma once
// A range of code points as the UTF-8 byte sequences that encode it: each sequence is a run of byte ranges whose
// product is exactly a block of the range. The dialect's engine compiles its classes from these sequences, so the
// split follows the usual algorithm exactly: first at the ends of each encoded length, then at the 6-bit blocks of
// the continuation bytes.
#include <array>
#include <cstdint>
#include <vector>

#include "syntax_tree.hpp"

namespace vexhold::regex::detail {

struct ByteRange {
    std::uint8_t start = 0, end = 0;  // inclusive
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct Utf8Sequence {
    std::array<ByteRange, 4> ranges{};
    std::uint8_t length = 0;
};

// The sequences of every range of `set` (sorted and free of surrogates, as class members are), in ascending order.
std::vector<Utf8Sequence> utf8_sequences(const std::vector<CodePointRange>& set);

}  // namespace vexhold::regex::detail
