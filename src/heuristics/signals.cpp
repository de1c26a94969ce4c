/*
 * Compares a claim with a source word by word and by entity phrases. ClaimComparison reads the
 * source once in its constructor, appending the source's content words to a table that already
 * holds the function and negation words. Each compare call then reads one claim against that
 * table, reusing the claim buffers. The free functions build fresh word or phrase sets on every
 * call. Each returns a fixed value for empty input instead of dividing by zero.
 */
#include "signals.hpp"

#include <cstddef>

#include "text/extract.hpp"
#include "text/unicode.hpp"
#include "text/word_lists.hpp"
#include "text/word_set.hpp"

namespace vexhold::heuristics {
using text::WordSet;

namespace {

// Collects the entity phrases of `text` into `entities`.
void collect_entity_phrases(std::string_view text, text::EntityPhrases& entities) {
    // The chain takes the words in text order; finish is called after the last word so the phrase
    // still open at the end of the text is collected too.
    text::EntityChain chain(text, entities);
    text::for_each_word(text, [&](std::string_view word) { chain.add(word); });
    chain.finish();
}

}  // namespace

template <class Visit>
void ClaimComparison::read(std::string_view text, text::LoweredWords& lowered, text::EntityPhrases& entities,
                           Visit&& visit) {
    // Resetting drops the lowercase copies of the previous text, so any set still viewing them
    // must be cleared before this call.
    lowered.reset(text);
    text::EntityChain chain(text, entities);
    text::for_each_word(text, [&](std::string_view word) {
        chain.add(word);
        // A word that is already ASCII lowercase is viewed in place; only other words are copied
        // into `lowered`.
        std::string_view lower = text::is_ascii_lowercase(word) ? word : lowered.lower(word);
        visit(lower, text::WordViewSet::key_of(lower));
    });
    chain.finish();
}

ClaimComparison::ClaimComparison(std::string_view source)
    : known_(text::signal_function_and_negation_words().views()), no_content_words_(known_.size()) {
    known_.reserve_for_text(source.size());
    read(source, source_lowered_, source_entities_,
         [&](std::string_view word, const text::WordViewSet::Key& key) { known_.insert(word, key); });
}

ClaimComparison::Signals ClaimComparison::compare(std::string_view claim) {
    // Cleared before read resets claim_lowered_, since its views may point into those copies.
    claim_content_words_.clear();
    claim_content_words_.reserve_for_text(claim.size());
    std::size_t found_in_source = 0;
    read(claim, claim_lowered_, claim_entities_, [&](std::string_view word, const text::WordViewSet::Key& key) {
        const std::size_t known = known_.index_of(word, key);
        // NOT_FOUND is not below no_content_words_, so a word absent from the table counts as
        // content the source lacks.
        if (known < no_content_words_) return;
        // insert is true only the first time, so a repeated claim word counts once toward both the
        // numerator and the denominator.
        if (claim_content_words_.insert(word, key) && known != text::WordViewSet::NOT_FOUND) ++found_in_source;
    });
    const std::size_t source_content_words = known_.size() - no_content_words_;
    // Claim content words {paris, capital, france} with two of them in the source give 2/3.
    double traceability = claim_content_words_.empty() ? 1.0
                          : source_content_words == 0  ? 0.0
                                                       : static_cast<double>(found_in_source) /
                                                             static_cast<double>(claim_content_words_.size());
    const text::WordViewSet& claim_phrases = claim_entities_.phrases;
    const text::WordViewSet& source_phrases = source_entities_.phrases;
    double entity_overlap = claim_phrases.empty() && source_phrases.empty() ? 1.0
                                                                            : text::jaccard(claim_phrases, source_phrases);
    return {traceability, entity_overlap};
}

double traceability(std::string_view claim, std::string_view source) {
    return ClaimComparison(source).compare(claim).traceability;
}

bool negation_flip(std::string_view claim, std::string_view source) {
    const WordSet a = text::lower_word_set(claim);
    const WordSet b = text::lower_word_set(source);
    // Both negated or both plain means no flip.
    if (text::has_signal_negation(a.views()) == text::has_signal_negation(b.views())) return false;
    std::size_t shared = 0;
    for (std::string_view word : a) {
        if (!text::is_signal_negation_word(word) && b.contains(word)) ++shared;
    }
    // "the sky is not blue" against "the sky is blue" shares the, sky, is and blue: 4 > 2, so
    // true.
    return shared > 2;
}

double entity_overlap(std::string_view text_a, std::string_view text_b) {
    text::EntityPhrases a;
    text::EntityPhrases b;
    collect_entity_phrases(text_a, a);
    collect_entity_phrases(text_b, b);
    return a.phrases.empty() && b.phrases.empty() ? 1.0 : text::jaccard(a.phrases, b.phrases);
}

double word_overlap(std::string_view text_a, std::string_view text_b) {
    const WordSet a = text::lower_word_set(text_a);
    const WordSet b = text::lower_word_set(text_b);
    // Unlike entity_overlap, empty input gives 0.0, not 1.0.
    if (a.empty() || b.empty()) return 0.0;
    return text::jaccard(a, b);
}

std::optional<bool> numerical_consistency(std::string_view text_a, std::string_view text_b) {
    const WordSet a = text::extract_numbers(text_a);
    const WordSet b = text::extract_numbers(text_b);
    if (a.empty() || b.empty()) return std::nullopt;
    return text::intersects(a, b);
}

}  // namespace vexhold::heuristics
