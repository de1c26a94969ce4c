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
    content_words_.clear();
    content_words_.reserve_for_text(text.size());
    lowered_.reset(text);
    text::EntityChain entities(text, joined_entity_, entities_);
    const text::WordSet& no_content = text::signal_function_and_negation_words();
    text::for_each_word(text, [&](std::string_view word) {
        entities.add(word);
        std::string_view lowered = text::is_ascii_lowercase(word) ? word : lowered_.lower(word);
        // One hash serves both lookups.
        const auto key = text::WordViewSet::key_of(lowered);
        if (!no_content.contains(lowered, key)) content_words_.insert(lowered, key);
    });
    entities.finish();
}

double traceability_of_words(const text::WordViewSet& claim_words, const text::WordViewSet& source_words) {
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
