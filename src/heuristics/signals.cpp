#include "signals.hpp"

#include <algorithm>
#include <cstddef>

#include "text/extract.hpp"
#include "text/word_lists.hpp"
#include "text/word_set.hpp"

namespace vexhold::heuristics {
namespace {

using text::WordSet;

WordSet content_words(std::string_view text) {
    WordSet words = text::lower_word_set(text);
    std::erase_if(words, [](const std::string& word) {
        return text::is_signal_function_word(word) || text::is_signal_negation_word(word);
    });
    return words;
}

bool has_negation(const WordSet& words) {
    return std::any_of(words.begin(), words.end(),
                       [](const std::string& word) { return text::is_signal_negation_word(word); });
}

}  // namespace

double traceability(std::string_view claim, std::string_view source) {
    const WordSet claim_words = content_words(claim);
    if (claim_words.empty()) return 1.0;
    const WordSet source_words = content_words(source);
    if (source_words.empty()) return 0.0;
    return text::containment(claim_words, source_words);
}

bool negation_flip(std::string_view claim, std::string_view source) {
    const WordSet a = text::lower_word_set(claim);
    const WordSet b = text::lower_word_set(source);
    if (has_negation(a) == has_negation(b)) return false;
    std::size_t shared = 0;
    for (const std::string& word : a) {
        if (!text::is_signal_negation_word(word) && b.contains(word)) ++shared;
    }
    return shared > 2;
}

double entity_overlap(std::string_view text_a, std::string_view text_b) {
    const WordSet a = text::extract_entities(text_a);
    const WordSet b = text::extract_entities(text_b);
    if (a.empty() && b.empty()) return 1.0;
    return text::jaccard(a, b);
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
    return std::any_of(a.begin(), a.end(), [&](const std::string& number) { return b.contains(number); });
}

}  // namespace vexhold::heuristics
