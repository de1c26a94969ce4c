#pragma once
// Sets of words and the two set measures the heuristics compare texts with.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vexhold::text {

// Hashes words by their bytes, so a set of owned words can be probed with a view.
struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view word) const noexcept { return std::hash<std::string_view>{}(word); }
};

// Distinct words compared by their exact UTF-8 bytes; iteration order carries no meaning.
using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;

// The distinct whitespace-separated words of `text` as they stand. Punctuation stays attached: "cat," differs
// from "cat".
WordSet word_set(std::string_view text);

// The distinct words of the lowercased `text`. Whitespace never changes under lowercasing and stops the
// final-sigma context, so lowercasing the whole text gives the same words as lowercasing each piece.
WordSet lower_word_set(std::string_view text);

// The distinct maximal runs of word characters of `text` as it stands.
WordSet word_run_set(std::string_view text);

// The distinct maximal runs of word characters of the lowercased `text`. Apostrophes, hyphens and points split
// words: "don't" gives "don" and "t", "3.14" gives "3" and "14"; "snake_case" stays one word.
WordSet regex_word_set(std::string_view text);

// The distinct capitalised phrases of `text` as written (not lowercased): chains of words made of one ASCII
// capital and ASCII small letters, with the whitespace between them kept as it stands.
WordSet entity_phrase_set(std::string_view text);

// |a ∩ b|, counted by probing the larger set with each member of the smaller.
std::size_t count_common(const WordSet& a, const WordSet& b);

// |a ∩ b| / |a ∪ b|. The caller decides what two empty sets give; here they give NaN.
double jaccard(const WordSet& a, const WordSet& b);

// |a ∩ b| / |a|: the share of a's members found in b. The caller decides what an empty `a` gives; here NaN.
double containment(const WordSet& a, const WordSet& b);

}  // namespace vexhold::text
