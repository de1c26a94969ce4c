#pragma once
// Contiguous flagged regions of a response, from per-span scores.
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vexhold::heuristics {

// A half-open range of code points of the response; empty when end <= start.
using SpanOffsets = std::pair<std::int64_t, std::int64_t>;

struct MergedSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
    double score = 0.0;  // the highest score among the spans merged into it
};

struct FlaggedSpans {
    std::vector<MergedSpan> merged;
    std::uint64_t flagged = 0;  // non-empty spans whose score is not below the threshold
    double highest = 0.0;       // the highest score of any span, flagged or not, and at least 0.0
};

// Keeps the non-empty spans whose score is not below `threshold` (a NaN on either side flags) and merges each
// into the previous kept span when only whitespace lies between them, in input order; the spans are paired with
// the scores up to the shorter list. A merged span reaches to the furthest end of its members, so a span that
// ends inside an earlier one never unflags characters. A span that ends before 0 is never reported.
FlaggedSpans merge_flagged_spans(std::span<const SpanOffsets> offsets, std::span<const double> scores,
                                 std::string_view response, double threshold);

}  // namespace vexhold::heuristics
