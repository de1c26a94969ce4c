#pragma once
// Finds personal data in text with patterns the caller supplies, each under a category name. Every pattern is
// compiled once, at construction; a scan reports each match of each pattern as (category, start, end) in UTF-8
// byte offsets, grouped by pattern in the given order and, within a pattern, left to right.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "regex/regex.hpp"

namespace vexhold::retrieval {

struct PiiMatch {
    std::string category;
    std::uint64_t start = 0, end = 0;
};

// Immutable after construction; scans may run on several threads at once.
class PiiScanner {
public:
    // (category, pattern) pairs. A pattern the dialect refuses fails construction with the refusal's text; with
    // several bad patterns the first in order is reported.
    explicit PiiScanner(std::span<const std::pair<std::string, std::string>> patterns);

    // Empty text gives no match, even for a pattern that matches the empty string. Time is linear in the text.
    std::vector<PiiMatch> scan(std::string_view text) const;

    std::size_t size() const noexcept { return categories_.size(); }

private:
    std::vector<std::string> categories_;
    // Member i is pattern i. Built as one set so that the size limit applies to all patterns together and the first
    // bad pattern in order is the one reported; each scan then runs every member for its spans.
    regex::RegexSet set_;
};

}  // namespace vexhold::retrieval
