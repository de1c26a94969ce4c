/*
 * Built-in implementations of the two scorer sources. HeuristicNli lowercases the hypothesis once
 * and lets a phrase verdict decide outright. Otherwise it maps word containment onto a narrow
 * divergence band. InMemoryKnowledge scans its facts in order and joins every fact whose key words
 * occur in the lowercased query.
 */
#include "backends.hpp"

#include "numeric/neutral.hpp"
#include "numeric/rules.hpp"
#include "text/phrase_verdict.hpp"
#include "text/unicode.hpp"
#include "text/word_set.hpp"

namespace vexhold::core {

double HeuristicNli::score(std::string_view premise, std::string_view hypothesis) const {
    const std::string lowered = text::to_lowercase(hypothesis);
    // A verdict returns before the premise is split, so even an empty premise does not make it
    // neutral.
    if (std::optional<double> verdict = text::phrase_verdict(lowered)) return *verdict;
    const text::WordSet premise_words = text::lower_word_set(premise);
    if (premise_words.empty()) return numeric::NEUTRAL_SCORE;
    const text::WordSet hypothesis_words = text::word_set(lowered);
    double ratio = text::containment(premise_words, hypothesis_words);
    // The map is linear: ratio 0 gives 0.5 and ratio 1 gives 0.2, so the clamp to [0.1, 0.9] only
    // bites if containment leaves [0, 1].
    double product = ratio * -0.3;
    return numeric::clamp(product + 0.5, 0.1, 0.9);
}

InMemoryKnowledge::InMemoryKnowledge()
    : facts_{
          {"sky color", "blue"},
          {"system layers", "16"},
          {"sec metric", "sustainable ethical coherence"},
          {"vexhold limit", "entropy threshold"},
      } {}

InMemoryKnowledge::InMemoryKnowledge(std::vector<std::pair<std::string, std::string>> facts)
    : facts_(std::move(facts)) {}

std::optional<std::string> InMemoryKnowledge::retrieve_context(std::string_view query) const {
    if (facts_.empty()) return std::nullopt;
    const std::string lowered = text::to_lowercase(query);
    std::string context;
    bool found = false;
    for (const auto& [key, fact] : facts_) {
        // Key words are matched as substrings of the query, not as whole words: "sec" is found in "second".
        bool matches = false;
        text::for_each_word(key, [&](std::string_view word) {
            matches = matches || lowered.find(word) != std::string::npos;
        });
        if (!matches) continue;
        if (found) context += "; ";
        // Example: the query "What color is the sky?" finds "sky" and "color", giving "sky color
        // is blue". A second match would be appended after "; ".
        context += key + " is " + fact;
        found = true;
    }
    if (!found) return std::nullopt;
    return context;
}

}  // namespace vexhold::core
