#include "signals.hpp"

#include <algorithm>
#include <cstddef>

#include "text/extract.hpp"
#include "text/unicode.hpp"
#include "text/word_lists.hpp"
#include "text/word_set.hpp"

namespace vexhold::heuristics {
namespace {

using text::WordSet;

bool has_negation(const WordSet& words) {
    return std::any_of(words.begin(), words.end(),
                       [](std::string_view word) { return text::is_signal_negation_word(word); });
}

}  // namespace

void SignalWords::read(std::string_view text) {
    words_.clear();
    text::EntityChain entities(entity_run_, entities_);
    text::for_each_word(text, [&](std::string_view word) {
        entities.add(word);
        if (text::is_ascii_lowercase(word)) {
            words_.insert(word);
            return;
        }
        // White_Space ends every context of the lowercase mapping, so a word lowercases alone as in the text.
        lowered_word_.clear();
        text::append_lowercase(lowered_word_, text, static_cast<std::size_t>(word.data() - text.data()),
                               word.size());
        words_.insert(lowered_word_);
    });
    entities.finish();
    // Each distinct word is tested against the lists once, however often it occurs.
    content_words_.clear();
    for (std::string_view word : words_) {
        if (!text::is_signal_function_or_negation_word(word)) content_words_.insert(word);
    }
}

double traceability_of_words(const WordSet& claim_words, const WordSet& source_words) {
    if (claim_words.empty()) return 1.0;
    if (source_words.empty()) return 0.0;
    return text::containment(claim_words, source_words);
}

double traceability(std::string_view claim, std::string_view source) {
    SignalWords claim_words;
    claim_words.read(claim);
    // A claim without content words is traceable whatever the source says.
    if (claim_words.content_words().empty()) return 1.0;
    SignalWords source_words;
    source_words.read(source);
    return traceability_of_words(claim_words.content_words(), source_words.content_words());
}

bool negation_flip(std::string_view claim, std::string_view source) {
    const WordSet a = text::lower_word_set(claim);
    const WordSet b = text::lower_word_set(source);
    if (has_negation(a) == has_negation(b)) return false;
    std::size_t shared = 0;
    for (std::string_view word : a) {
        if (!text::is_signal_negation_word(word) && b.contains(word)) ++shared;
    }
    return shared > 2;
}

double entity_overlap_of_sets(const WordSet& entities_a, const WordSet& entities_b) {
    if (entities_a.empty() && entities_b.empty()) return 1.0;
    return text::jaccard(entities_a, entities_b);
}

double entity_overlap(std::string_view text_a, std::string_view text_b) {
    SignalWords a;
    SignalWords b;
    a.read(text_a);
    b.read(text_b);
    return entity_overlap_of_sets(a.entities(), b.entities());
}

double word_overlap(std::string_view text_a, std::string_view text_b) {
    const WordSet a = text::lower_word_set(text_a);
    const WordSet b = text::lower_word_set(text_b);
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
