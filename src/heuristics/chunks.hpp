#pragma once
// Packing sentences into chunks that fit a budget of estimated tokens, with overlap between neighbours.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace vexhold::heuristics {

// A sentence of b UTF-8 bytes counts as floor(b / 4) + 1 tokens.
std::uint64_t estimate_tokens(std::string_view sentence) noexcept;

// Chunks stored back to back in one text, so that building many costs one allocation: chunk i is
// text[ends[i - 1], ends[i]), the first starting at 0.
struct Chunks {
    std::unique_ptr<char[]> text;  // sized exactly and written in place, never zeroed first
    std::vector<std::size_t> ends;

    std::size_t size() const noexcept { return ends.size(); }
    std::string_view operator[](std::size_t i) const noexcept {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        return {text.get() + start, ends[i] - start};
    }
};

// Chunks of the sentences, each its sentences joined by one space. With `overlap_ratio` > 0 a window starts at
// every step: it takes its first sentence whatever its size and further sentences while the running estimate
// stays within `budget`, then advances by floor((1 - overlap_ratio) x window size) sentences, at least one.
// Otherwise (0, negative or NaN) sentences are packed greedily and each new chunk starts with the last sentence
// of the previous one. No sentences give one empty chunk.
Chunks build_chunks(std::span<const std::string_view> sentences, std::uint64_t budget, double overlap_ratio);

}  // namespace vexhold::heuristics
