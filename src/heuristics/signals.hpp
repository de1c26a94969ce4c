#pragma once
// Lexical signals between two texts, typically a claim and the source it should rest on. Each returns a fixed
// value where a text gives nothing to compare, so no text makes one fail.
#include <optional>
#include <string>
#include <string_view>

#include "text/extract.hpp"
#include "text/lowered_words.hpp"
#include "text/word_set.hpp"
#include "text/word_view_set.hpp"

namespace vexhold::heuristics {

// The share of the claim's content words (lowercased whitespace words that are neither function nor negation
// words) found among the source's: 1.0 when the claim has none, 0.0 when only the source has none.
double traceability(std::string_view claim, std::string_view source);

// Claims compared with one source text, as traceability and entity_overlap compare them. The source's content
// words share one table with the function and negation words, so each word of a claim is looked up once to tell
// both whether it carries content and whether the source has it. Each claim reuses the storage of the one
// before, so comparing many claims allocates next to nothing per claim. The source must outlive this object.
class ClaimComparison {
public:
    explicit ClaimComparison(std::string_view source);

    struct Signals {
        double traceability;
        double entity_overlap;
    };
    Signals compare(std::string_view claim);

private:
    // Calls `visit(word, key)` for each lowercased whitespace word of `text` with its key, and collects the
    // text's entity phrases into `entities`. `lowered` holds the lowercase copies the words may view.
    template <class Visit>
    static void read(std::string_view text, text::LoweredWords& lowered, text::EntityPhrases& entities,
                     Visit&& visit);

    // The function and negation words, then the source's content words.
    text::WordViewSet known_;
    std::size_t no_content_words_;
    text::LoweredWords source_lowered_;
    text::EntityPhrases source_entities_;
    text::LoweredWords claim_lowered_;
    text::WordViewSet claim_content_words_;
    text::EntityPhrases claim_entities_;
};

// Whether exactly one of the texts is negated while the two share at least three non-negation words.
bool negation_flip(std::string_view claim, std::string_view source);

// Jaccard index of the two texts' entity phrases: 1.0 when neither names one, 0.0 when only one does.
double entity_overlap(std::string_view text_a, std::string_view text_b);

// Jaccard index of the two texts' lowercased whitespace words; 0.0 when either has none.
double word_overlap(std::string_view text_a, std::string_view text_b);

// Whether the texts share a number written the same way; nullopt when either has no number.
std::optional<bool> numerical_consistency(std::string_view text_a, std::string_view text_b);

}  // namespace vexhold::heuristics
