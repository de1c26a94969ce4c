#include "chunks.hpp"

#include <cmath>

namespace vexhold::heuristics {
namespace {

std::string join_with_spaces(std::span<const std::string_view> sentences) {
    std::size_t size = sentences.empty() ? 0 : sentences.size() - 1;
    for (std::string_view s : sentences) size += s.size();
    std::string chunk;
    chunk.reserve(size);
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (i > 0) chunk += ' ';
        chunk += sentences[i];
    }
    return chunk;
}

// floor((1 - overlap_ratio) x window) as a sentence count of at least 1. The product is below `window`
// because overlap_ratio > 0; a negative or infinite product (a ratio above 1, or infinite) counts as 0.
std::size_t window_step(double overlap_ratio, std::size_t window) noexcept {
    const double step = std::floor((1.0 - overlap_ratio) * static_cast<double>(window));
    if (!(step >= 1.0)) return 1;
    return static_cast<std::size_t>(step);
}

std::vector<std::string> sliding_windows(std::span<const std::string_view> sentences, std::uint64_t budget,
                                         double overlap_ratio) {
    std::vector<std::string> chunks;
    std::size_t i = 0;
    while (i < sentences.size()) {
        std::uint64_t total = estimate_tokens(sentences[i]);
        std::size_t end = i + 1;
        while (end < sentences.size()) {
            total += estimate_tokens(sentences[end]);
            if (total > budget) break;
            ++end;
        }
        chunks.push_back(join_with_spaces(sentences.subspan(i, end - i)));
        i += window_step(overlap_ratio, end - i);
    }
    return chunks;
}

std::vector<std::string> greedy_with_carry(std::span<const std::string_view> sentences, std::uint64_t budget) {
    std::vector<std::string> chunks;
    std::size_t first = 0;  // the current chunk is sentences[first, next)
    std::uint64_t total = 0;
    for (std::size_t next = 0; next < sentences.size(); ++next) {
        const std::uint64_t estimate = estimate_tokens(sentences[next]);
        if (next > first && total + estimate > budget) {
            chunks.push_back(join_with_spaces(sentences.subspan(first, next - first)));
            first = next - 1;
            total = estimate_tokens(sentences[first]);
        }
        total += estimate;
    }
    chunks.push_back(join_with_spaces(sentences.subspan(first)));
    return chunks;
}

}  // namespace

std::uint64_t estimate_tokens(std::string_view sentence) noexcept { return sentence.size() / 4 + 1; }

std::vector<std::string> build_chunks(std::span<const std::string_view> sentences, std::uint64_t budget,
                                      double overlap_ratio) {
    if (overlap_ratio > 0.0) {
        if (sentences.empty()) return {std::string()};
        return sliding_windows(sentences, budget, overlap_ratio);
    }
    return greedy_with_carry(sentences, budget);
}

}  // namespace vexhold::heuristics
