/*
 * Computes a cheap lexical divergence as 1 minus a similarity built from four weighted parts: word
 * Jaccard overlap (0.4), byte-length ratio (0.2), capitalised-phrase overlap (0.2) and negation
 * agreement (0.2). TextWordSets reads each text into its word set and its phrase set. The batch
 * form keeps a single pair of these objects across all pairs so that their storage is reused.
 */
#include "lite_score.hpp"

#include <algorithm>

#include "numeric/neutral.hpp"
#include "numeric/rules.hpp"
#include "text/word_lists.hpp"
#include "text/text_word_sets.hpp"
#include "text/word_set.hpp"

namespace vexhold::heuristics {
namespace {

using text::WordViewSet;

// Two texts with no phrases at all get half of the term's 0.2 weight; when only one text has
// phrases, the term is 0.
double phrase_term(const WordViewSet& a, const WordViewSet& b) {
    if (a.empty() && b.empty()) return 0.1;
    if (a.empty() || b.empty()) return 0.0;
    return 0.2 * text::jaccard(a, b);
}

// lite_score with the texts read into `premise_sets` and `hypothesis_sets`, whose storage a batch reuses.
double score_with(std::string_view premise, std::string_view hypothesis, text::TextWordSets& premise_sets,
                  text::TextWordSets& hypothesis_sets) {
    // Empty texts are rejected before reading, which also keeps the length ratio below from
    // dividing by zero.
    if (premise.empty() || hypothesis.empty()) return numeric::NEUTRAL_SCORE;
    premise_sets.read(premise);
    hypothesis_sets.read(hypothesis);
    const WordViewSet& premise_words = premise_sets.regex_word_set();
    const WordViewSet& hypothesis_words = hypothesis_sets.regex_word_set();
    if (premise_words.empty() || hypothesis_words.empty()) return numeric::NEUTRAL_SCORE;

    double word_overlap = text::jaccard(premise_words, hypothesis_words);
    // Lengths are in bytes. Texts of 30 and 60 bytes give 0.5.
    double length_ratio = static_cast<double>(std::min(premise.size(), hypothesis.size())) /
                          static_cast<double>(std::max(premise.size(), hypothesis.size()));
    double phrases = phrase_term(premise_sets.entity_phrase_set(), hypothesis_sets.entity_phrase_set());
    // 0.13999999999999999 is the double product 0.2 * 0.7, one unit in the last place below 0.14.
    double negation = text::has_lite_negation(premise_words) != text::has_lite_negation(hypothesis_words) ? 0.13999999999999999
                                                                                             : 0.2;
    // Identical texts with phrases give 0.4 + 0.2 + 0.2 + 0.2 = 1, so a divergence of 0. No shared
    // words or phrases and disagreeing negation leave 0.14 plus the length term.
    double similarity = ((0.4 * word_overlap + 0.2 * length_ratio) + phrases) + negation;
    return numeric::clamp(1.0 - similarity, 0.0, 1.0);
}

}  // namespace

double lite_score(std::string_view premise, std::string_view hypothesis) {
    text::TextWordSets premise_sets;
    text::TextWordSets hypothesis_sets;
    return score_with(premise, hypothesis, premise_sets, hypothesis_sets);
}

// Scores come back in the order of the pairs, one per pair, including neutral ones for empty
// inputs.
std::vector<double> lite_score_batch(std::span<const std::pair<std::string_view, std::string_view>> pairs) {
    std::vector<double> scores;
    scores.reserve(pairs.size());
    text::TextWordSets premise_sets;
    text::TextWordSets hypothesis_sets;
    for (const auto& [premise, hypothesis] : pairs) {
        scores.push_back(score_with(premise, hypothesis, premise_sets, hypothesis_sets));
    }
    return scores;
}

}  // namespace vexhold::heuristics
