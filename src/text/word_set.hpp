#pragma once
// Sets of words and the set measures the heuristics compare texts with.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "word_view_set.hpp"

namespace vexhold::text {

// Distinct words compared by their exact UTF-8 bytes. Each word is copied once, when it is first inserted, into
// storage of the set's own that never moves, so the set is independent of the texts it was built from.
// Iteration gives views of the members in first-insertion order.
class WordSet {
public:
    WordSet() = default;
    // A moved-from set is left empty, with no claim on the storage it handed over.
    WordSet(WordSet&& other) noexcept;
    WordSet& operator=(WordSet&& other) noexcept;

    void insert(std::string_view word);
    // Adds `word` unless the set holds it, and returns the set's own copy of it.
    std::string_view stored(std::string_view word);
    // Adds `word` (whose key is `key`) unless the set holds it; returns its position in the order of first
    // insertion, and whether it was added now.
    std::pair<std::size_t, bool> intern(std::string_view word, const WordViewSet::Key& key) {
        return index_.intern(word, key, [&](std::string_view new_word) { return keep(new_word); });
    }
    // The member at `index` in the order of first insertion.
    std::string_view operator[](std::size_t index) const noexcept { return index_[index]; }
    // The position of `word` (whose key is `key`) in that order, or WordViewSet::NOT_FOUND.
    std::size_t index_of(std::string_view word, const WordViewSet::Key& key) const noexcept {
        return index_.index_of(word, key);
    }
    bool contains(std::string_view word) const noexcept { return index_.contains(word); }
    bool contains(std::string_view word, const WordViewSet::Key& key) const noexcept {
        return index_.contains(word, key);
    }
    // The members as a set of views, for the measures that reuse stored keys.
    const WordViewSet& views() const noexcept { return index_; }
    // Empties the set and keeps its largest block of storage for the next words.
    void clear() noexcept;
    std::size_t size() const noexcept { return index_.size(); }
    bool empty() const noexcept { return index_.empty(); }
    auto begin() const noexcept { return index_.begin(); }
    auto end() const noexcept { return index_.end(); }

private:
    std::string_view keep(std::string_view word);

    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size;
    };
    WordViewSet index_;
    std::vector<Block> blocks_;
    char* free_ = nullptr;  // the unused end of the last block
    std::size_t free_size_ = 0;
};

// The distinct whitespace-separated words of `text` as they stand. Punctuation stays attached: "cat," differs
// from "cat".
WordSet word_set(std::string_view text);

// The distinct words of the lowercased `text`. Whitespace never changes under lowercasing and stops the
// final-sigma context, so lowercasing the whole text gives the same words as lowercasing each piece.
WordSet lower_word_set(std::string_view text);

// The measures below take any two sets of words with size(), contains() and iteration.

// Whether the sets share a member, found by probing the larger set with members of the smaller.
template <class A, class B>
bool intersects(const A& a, const B& b) {
    if (b.size() < a.size()) return intersects(b, a);
    return std::any_of(a.begin(), a.end(), [&](std::string_view word) { return b.contains(word); });
}

// |a ∩ b|, counted by probing the larger set with each member of the smaller.
template <class A, class B>
std::size_t count_common(const A& a, const B& b) {
    if (b.size() < a.size()) return count_common(b, a);
    return static_cast<std::size_t>(
        std::count_if(a.begin(), a.end(), [&](std::string_view word) { return b.contains(word); }));
}

// |a ∩ b| / |a ∪ b|. The caller decides what two empty sets give; here they give NaN.
template <class A, class B>
double jaccard(const A& a, const B& b) {
    std::size_t common = count_common(a, b);
    return static_cast<double>(common) / static_cast<double>(a.size() + b.size() - common);
}

// |a ∩ b| / |a|: the share of a's members found in b. The caller decides what an empty `a` gives; here NaN.
template <class A, class B>
double containment(const A& a, const B& b) {
    return static_cast<double>(count_common(a, b)) / static_cast<double>(a.size());
}

}  // namespace vexhold::text
