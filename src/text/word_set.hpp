#pragma once
// Sets of words and the two set measures the heuristics compare texts with.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vexhold::text {

// Hashes words by their bytes, so a set of owned words can be probed with a view.
struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view word) const noexcept { return std::hash<std::string_view>{}(word); }
};

// Distinct words compared by their exact UTF-8 bytes; iteration order carries no meaning.
using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;

// The whitespace-separated words of `text`, each lowercased, in order, duplicates kept.
std::vector<std::string> to_lower_words(std::string_view text);

// The distinct members of `to_lower_words(text)`. Punctuation stays attached: "cat," differs from "cat".
WordSet lower_word_set(std::string_view text);

// |a ∩ b| / |a ∪ b|. The caller decides what two empty sets give; here they give NaN.
double jaccard(const WordSet& a, const WordSet& b);

// |a ∩ b| / |a|: the share of a's members found in b. The caller decides what an empty `a` gives; here NaN.
double containment(const WordSet& a, const WordSet& b);

}  // namespace vexhold::text
