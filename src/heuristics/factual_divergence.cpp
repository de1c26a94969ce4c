#include "factual_divergence.hpp"

#include <algorithm>

#include "numeric/neutral.hpp"
#include "numeric/rules.hpp"
#include "text/word_lists.hpp"
#include "text/text_word_sets.hpp"
#include "text/word_set.hpp"

namespace vexhold::heuristics {
namespace {

using text::WordViewSet;

WordViewSet without_stop_words(const WordViewSet& words) {
    const text::WordSet& stop_words = text::lite_stop_words();
    WordViewSet content;
    for (std::string_view word : words) {
        if (!stop_words.contains(word)) content.insert(word);
    }
    return content;
}

}  // namespace

double heuristic_factual_divergence(std::string_view context, std::string_view text_output) {
    const text::TextWordSets context_sets(context);
    const text::TextWordSets output_sets(text_output);
    const WordViewSet& context_words = context_sets.regex_word_set();
    const WordViewSet& output_words = output_sets.regex_word_set();
    const WordViewSet context_content = without_stop_words(context_words);
    const WordViewSet output_content = without_stop_words(output_words);
    if (context_content.empty() || output_content.empty()) return numeric::NEUTRAL_SCORE;

    auto shared = static_cast<double>(text::count_common(context_content, output_content));
    double divergence = 1.0 - std::max(shared / static_cast<double>(context_content.size()),
                                       shared / static_cast<double>(output_content.size()));
    if (text::has_lite_negation(context_words) != text::has_lite_negation(output_words)) divergence += 0.25;

    const WordViewSet& context_phrases = context_sets.entity_phrase_set();
    const WordViewSet& output_phrases = output_sets.entity_phrase_set();
    bool names_new_phrase = std::any_of(output_phrases.begin(), output_phrases.end(),
                                        [&](std::string_view phrase) { return !context_phrases.contains(phrase); });
    if (names_new_phrase) divergence += 0.15;
    return numeric::clamp(divergence, 0.0, 1.0);
}

}  // namespace vexhold::heuristics
