#include "chunks.hpp"

#include <cmath>
#include <cstring>
#include <utility>

namespace vexhold::heuristics {
namespace {

// A chunk as the run of sentences [first, first + count).
using SentenceRun = std::pair<std::size_t, std::size_t>;

// floor((1 - overlap_ratio) x window) as a sentence count of at least 1. The product is below `window`
// because overlap_ratio > 0; a negative or infinite product (a ratio above 1, or infinite) counts as 0.
std::size_t window_step(double overlap_ratio, std::size_t window) noexcept {
    const double step = std::floor((1.0 - overlap_ratio) * static_cast<double>(window));
    if (!(step >= 1.0)) return 1;
    return static_cast<std::size_t>(step);
}

std::vector<SentenceRun> sliding_windows(std::span<const std::string_view> sentences, std::uint64_t budget,
                                         double overlap_ratio) {
    std::vector<SentenceRun> runs;
    runs.reserve(sentences.size());
    std::size_t i = 0;
    while (i < sentences.size()) {
        std::uint64_t total = estimate_tokens(sentences[i]);
        std::size_t end = i + 1;
        while (end < sentences.size()) {
            total += estimate_tokens(sentences[end]);
            if (total > budget) break;
            ++end;
        }
        runs.emplace_back(i, end - i);
        i += window_step(overlap_ratio, end - i);
    }
    return runs;
}

std::vector<SentenceRun> greedy_with_carry(std::span<const std::string_view> sentences, std::uint64_t budget) {
    std::vector<SentenceRun> runs;
    runs.reserve(sentences.size());
    std::size_t first = 0;  // the current chunk is sentences[first, next)
    std::uint64_t total = 0;
    for (std::size_t next = 0; next < sentences.size(); ++next) {
        const std::uint64_t estimate = estimate_tokens(sentences[next]);
        if (next > first && total + estimate > budget) {
            runs.emplace_back(first, next - first);
            first = next - 1;
            total = estimate_tokens(sentences[first]);
        }
        total += estimate;
    }
    runs.emplace_back(first, sentences.size() - first);
    return runs;
}

// Joins each run's sentences with single spaces, into a text sized once.
Chunks join_runs(std::span<const std::string_view> sentences, const std::vector<SentenceRun>& runs) {
    std::size_t size = 0;
    for (auto [first, count] : runs) {
        size += count == 0 ? 0 : count - 1;
        for (std::string_view s : sentences.subspan(first, count)) size += s.size();
    }
    Chunks chunks;
    chunks.text = std::make_unique_for_overwrite<char[]>(size);
    chunks.ends.reserve(runs.size());
    char* out = chunks.text.get();
    for (auto [first, count] : runs) {
        for (std::size_t i = first; i < first + count; ++i) {
            if (i > first) *out++ = ' ';
            // An empty view may hold no pointer at all, which memcpy must not be given.
            if (!sentences[i].empty()) std::memcpy(out, sentences[i].data(), sentences[i].size());
            out += sentences[i].size();
        }
        chunks.ends.push_back(static_cast<std::size_t>(out - chunks.text.get()));
    }
    return chunks;
}

}  // namespace

std::uint64_t estimate_tokens(std::string_view sentence) noexcept { return sentence.size() / 4 + 1; }

Chunks build_chunks(std::span<const std::string_view> sentences, std::uint64_t budget, double overlap_ratio) {
    const bool sliding = overlap_ratio > 0.0 && !sentences.empty();
    return join_runs(sentences, sliding ? sliding_windows(sentences, budget, overlap_ratio)
                                        : greedy_with_carry(sentences, budget));
}

}  // namespace vexhold::heuristics
