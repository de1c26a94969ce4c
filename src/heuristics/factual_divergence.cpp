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

// The content words of a text are its words that are no stop words. Only their counts matter, so they are
// counted in the word sets as they stand, each word hashed once, instead of being copied into sets of their own.
std::size_t count_content_words(const WordViewSet& words) {
    const text::WordSet& stop_words = text::lite_stop_words();
    std::size_t count = 0;
    words.for_each_keyed([&](std::string_view word, const WordViewSet::Key& key) {
        count += !stop_words.contains(word, key);
    });
    return count;
}

}  // namespace

double heuristic_factual_divergence(std::string_view context, std::string_view text_output) {
    const text::TextWordSets context_sets(context);
    const text::TextWordSets output_sets(text_output);
    const WordViewSet& context_words = context_sets.regex_word_set();
    const WordViewSet& output_words = output_sets.regex_word_set();
    // The context's content words are counted in the same pass as those the output shares with it.
    const text::WordSet& stop_words = text::lite_stop_words();
    std::size_t context_content = 0;
    std::size_t shared_content = 0;
    context_words.for_each_keyed([&](std::string_view word, const WordViewSet::Key& key) {
        if (stop_words.contains(word, key)) return;
        ++context_content;
        shared_content += output_words.contains(word, key);
    });
    std::size_t output_content = count_content_words(output_words);
    if (context_content == 0 || output_content == 0) return numeric::NEUTRAL_SCORE;

    auto shared = static_cast<double>(shared_content);
    double divergence = 1.0 - std::max(shared / static_cast<double>(context_content),
                                       shared / static_cast<double>(output_content));
    if (text::has_lite_negation(context_words) != text::has_lite_negation(output_words)) divergence += 0.25;

    const WordViewSet& context_phrases = context_sets.entity_phrase_set();
    const WordViewSet& output_phrases = output_sets.entity_phrase_set();
    bool names_new_phrase = std::any_of(output_phrases.begin(), output_phrases.end(),
                                        [&](std::string_view phrase) { return !context_phrases.contains(phrase); });
    if (names_new_phrase) divergence += 0.15;
    return numeric::clamp(divergence, 0.0, 1.0);
}

}  // namespace vexhold::heuristics
