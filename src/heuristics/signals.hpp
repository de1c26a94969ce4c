#pragma once
// Lexical signals between two texts, typically a claim and the source it should rest on. Each returns a fixed
// value where a text gives nothing to compare, so no text makes one fail.
#include <optional>
#include <string>
#include <string_view>

#include "text/lowered_words.hpp"
#include "text/word_set.hpp"
#include "text/word_view_set.hpp"

namespace vexhold::heuristics {

// The share of the claim's content words (lowercased whitespace words that are neither function nor negation
// words) found among the source's: 1.0 when the claim has none, 0.0 when only the source has none.
double traceability(std::string_view claim, std::string_view source);

// The words of one text at a time that traceability and entity_overlap compare, found in one pass. Each reading
// reuses the storage of the one before, so comparing many claims with one source allocates next to nothing per
// claim. The sets view the text read, which must outlive the reading.
class SignalWords {
public:
    void read(std::string_view text);
    // The lowercased whitespace words that are neither function nor negation words.
    const text::WordViewSet& content_words() const noexcept { return content_words_; }
    // The entity phrases (text::EntityChain).
    const text::WordSet& entities() const noexcept { return entities_; }

private:
    text::LoweredWords lowered_;
    std::string joined_entity_;
    text::WordViewSet content_words_;
    text::WordSet entities_;
};

// traceability and entity_overlap of texts already read.
double traceability_of_words(const text::WordViewSet& claim_words, const text::WordViewSet& source_words);
double entity_overlap_of_sets(const text::WordSet& entities_a, const text::WordSet& entities_b);

// Whether exactly one of the texts is negated while the two share at least three non-negation words.
bool negation_flip(std::string_view claim, std::string_view source);

// Jaccard index of the two texts' entity phrases: 1.0 when neither names one, 0.0 when only one does.
double entity_overlap(std::string_view text_a, std::string_view text_b);

// Jaccard index of the two texts' lowercased whitespace words; 0.0 when either has none.
double word_overlap(std::string_view text_a, std::string_view text_b);

// Whether the texts share a number written the same way; nullopt when either has no number.
std::optional<bool> numerical_consistency(std::string_view text_a, std::string_view text_b);

}  // namespace vexhold::heuristics
