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

std::vector<PiiMatch> PiiScanner::scan(std::string_view text) const {
    std::vector<PiiMatch> found;
    if (text.empty()) return found;
    const regex::Utf8Text checked(text);
    for (std::size_t i = 0; i < set_.size(); ++i) {
        set_.member(i).for_each_match(checked, [&](regex::Match m) { found.push_back({categories_[i], m.start, m.end}); });
    }
    return found;
}

}  // namespace vexhold::retrieval
