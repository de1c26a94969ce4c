#pragma once
// Finds personal data in text with patterns the caller supplies, each under a category name. Every pattern is
// compiled once, at construction; a scan reports each match of each pattern by its pattern and UTF-8 byte offsets,
// grouped by pattern in the given order and, within a pattern, left to right.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "regex/regex.hpp"
#include "text/utf8_text.hpp"

namespace vexhold::retrieval {

struct PiiMatch {
    std::size_t pattern = 0;  // the index of the pattern that found it
    std::uint64_t start = 0, end = 0;
};

// The matches of one scan, with the category of each pattern. A match names its pattern rather than holding a copy
// of the category, so a category is held once however many matches it has. The categories are the scanner's own:
// the result is valid while the scanner lives.
struct PiiScan {
    std::span<const std::string> categories;  // by pattern index
    std::vector<PiiMatch> matches;
};

// Immutable after construction; scans may run on several threads at once.
class PiiScanner {
public:
    // (category, pattern) pairs. A pattern the dialect refuses fails construction with the refusal's text; with
    // several bad patterns the first in order is reported.
    explicit PiiScanner(std::span<const std::pair<std::string, std::string>> patterns);

    // Empty text gives no match, even for a pattern that matches the empty string. Time is linear in the text.
    PiiScan scan(text::Utf8Text text) const;

    std::size_t size() const noexcept { return categories_.size(); }

private:
    std::vector<std::string> categories_;
    // Member i is pattern i. Built as one set so that the size limit applies to all patterns together and the first
    // bad pattern in order is the one reported; each scan then runs every member for its spans.
    regex::RegexSet set_;
};

}  // namespace vexhold::retrieval
