#include "flagged_spans.hpp"

#include <algorithm>
#include <optional>

#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace vexhold::heuristics {
namespace {

// The information separators U+001C..U+001F may also stand between merged spans.
bool may_separate_spans(char32_t c) noexcept { return (c >= 0x1C && c <= 0x1F) || text::is_white_space(c); }

// Answers "is every code point in [from, to) a separator?" in constant time after one pass over the response,
// made only when a gap is first tested (touching and overlapping spans need none).
class GapTest {
public:
    explicit GapTest(std::string_view response) : response_(response) {}

    bool blank(std::int64_t from, std::int64_t to) {
        if (!blockers_before_) build();
        return (*blockers_before_)[static_cast<std::size_t>(to)] == (*blockers_before_)[static_cast<std::size_t>(from)];
    }

    std::int64_t length() {
        if (!blockers_before_) build();
        return static_cast<std::int64_t>(blockers_before_->size() - 1);
    }

private:
    // blockers_before[i]: how many of the first i code points may not stand between merged spans.
    void build() {
        std::vector<std::size_t> counts{0};
        std::size_t i = 0;
        while (i < response_.size()) {
            const bool blocks = !may_separate_spans(text::utf8::decode(response_, i));
            counts.push_back(counts.back() + (blocks ? 1 : 0));
        }
        blockers_before_ = std::move(counts);
    }

    std::string_view response_;
    std::optional<std::vector<std::size_t>> blockers_before_;
};

}  // namespace

FlaggedSpans merge_flagged_spans(std::span<const SpanOffsets> offsets, std::span<const double> scores,
                                 std::string_view response, double threshold) {
    FlaggedSpans result;
    GapTest gaps(response);
    std::optional<MergedSpan> current;
    const std::size_t n = std::min(offsets.size(), scores.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto [start, end] = offsets[i];
        const double score = scores[i];
        if (score > result.highest) result.highest = score;
        if (end <= start || score < threshold) continue;
        ++result.flagged;
        if (!current || current->end < 0) {
            current = MergedSpan{start, end, score};
            continue;
        }
        // The gap runs from the current end to this start cut to the response; it is empty when they touch or
        // overlap.
        const std::int64_t clipped_start = std::max<std::int64_t>(start, 0);
        const bool merge = current->end >= clipped_start || current->end >= gaps.length() ||
                           gaps.blank(current->end, std::min(clipped_start, gaps.length()));
        if (merge) {
            current->end = std::max(current->end, end);
            if (score > current->score) current->score = score;
        } else {
            result.merged.push_back(*current);
            current = MergedSpan{start, end, score};
        }
    }
    if (current && current->end >= 0) result.merged.push_back(*current);
    return result;
}

}  // namespace vexhold::heuristics
