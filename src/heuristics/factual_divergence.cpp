#include "factual_divergence.hpp"

#include <algorithm>

#include "numeric/neutral.hpp"
#include "numeric/rules.hpp"
#include "text/word_lists.hpp"
#include "text/word_set.hpp"

namespace vexhold::heuristics {
namespace {

using text::WordSet;

WordSet without_stop_words(const WordSet& words) {
    const WordSet& stop_words = text::lite_stop_words();
    WordSet content;
    for (const std::string& word : words) {
        if (!stop_words.contains(word)) content.insert(word);
    }
    return content;
}

}  // namespace

double heuristic_factual_divergence(std::string_view context, std::string_view text_output) {
    const WordSet context_words = text::regex_word_set(context);
    const WordSet output_words = text::regex_word_set(text_output);
    const WordSet context_content = without_stop_words(context_words);
    const WordSet output_content = without_stop_words(output_words);
    if (context_content.empty() || output_content.empty()) return numeric::NEUTRAL_SCORE;

    auto shared = static_cast<double>(text::count_common(context_content, output_content));
    double divergence = 1.0 - std::max(shared / static_cast<double>(context_content.size()),
                                       shared / static_cast<double>(output_content.size()));
    if (text::has_lite_negation(context_words) != text::has_lite_negation(output_words)) divergence += 0.25;

    const WordSet context_phrases = text::entity_phrase_set(context);
    const WordSet output_phrases = text::entity_phrase_set(text_output);
    bool names_new_phrase = std::any_of(output_phrases.begin(), output_phrases.end(),
                                        [&](const std::string& phrase) { return !context_phrases.contains(phrase); });
    if (names_new_phrase) divergence += 0.15;
    return numeric::clamp(divergence, 0.0, 1.0);
}

}  // namespace vexhold::heuristics
