/*
 * Splits the caller's (category, pattern) pairs into a category list and a pattern set with
 * matching indices. A scan then runs each set member over the text and records its matches under
 * that member's index.
 */
#include "pii_scanner.hpp"

namespace vexhold::retrieval {
namespace {

std::vector<std::string_view> patterns_of(std::span<const std::pair<std::string, std::string>> pairs) {
    std::vector<std::string_view> out;
    out.reserve(pairs.size());
    for (const auto& pair : pairs) out.emplace_back(pair.second);
    return out;
}

std::vector<std::string> categories_of(std::span<const std::pair<std::string, std::string>> pairs) {
    std::vector<std::string> out;
    out.reserve(pairs.size());
    for (const auto& pair : pairs) out.push_back(pair.first);
    return out;
}

}  // namespace

PiiScanner::PiiScanner(std::span<const std::pair<std::string, std::string>> patterns)
    : categories_(categories_of(patterns)), set_(patterns_of(patterns)) {}

PiiScan PiiScanner::scan(text::Utf8Text text) const {
    PiiScan found{categories_, {}};
    if (text.view().empty()) return found;
    // Members run in index order, and each appends its matches as it finds them, which gives the
    // grouping by pattern.
    for (std::size_t i = 0; i < set_.size(); ++i) {
        set_.member(i).for_each_match(text, [&](regex::Match m) { found.matches.push_back({i, m.start, m.end}); });
    }
    return found;
}

}  // namespace vexhold::retrieval
