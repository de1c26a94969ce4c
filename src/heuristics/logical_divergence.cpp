/*
 * Scores logical divergence in two stages. A fixed-phrase check on the lowercased output decides
 * first. Otherwise the score falls back to the Jaccard distance between the word sets of prompt
 * and output.
 */
#include "logical_divergence.hpp"

#include "numeric/neutral.hpp"
#include "numeric/rules.hpp"
#include "text/phrase_verdict.hpp"
#include "text/unicode.hpp"
#include "text/text_word_sets.hpp"
#include "text/word_set.hpp"

namespace vexhold::heuristics {

double heuristic_logical_divergence(std::string_view text_output, std::string_view prompt) {
    const std::string output = text::to_lowercase(text_output);
    // The phrase check runs before the empty-prompt test, so a matching phrase settles the score
    // even without a prompt.
    if (std::optional<double> verdict = text::phrase_verdict(output)) return *verdict;
    if (prompt.empty()) return numeric::NEUTRAL_SCORE;
    using Phrases = text::TextWordSets::Phrases;
    // Only the word sets are used here, so phrase reading is skipped.
    const text::TextWordSets prompt_sets(prompt, Phrases::skip);
    const text::TextWordSets output_sets(text_output, Phrases::skip);
    const text::WordViewSet& prompt_words = prompt_sets.regex_word_set();
    const text::WordViewSet& output_words = output_sets.regex_word_set();
    if (prompt_words.empty() || output_words.empty()) return numeric::NEUTRAL_SCORE;
    return numeric::clamp(1.0 - text::jaccard(prompt_words, output_words), 0.0, 1.0);
}

}  // namespace vexhold::heuristics
