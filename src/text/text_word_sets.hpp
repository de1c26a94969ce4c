#pragma once
#include <string_view>

#include "lowered_words.hpp"
#include "word_view_set.hpp"

namespace vexhold::text {

// The two word sets by which the lite score and the divergences compare texts:
//  - regex_word_set: the set of words that the fixed word pattern \b\w+\b finds in the lowercased text, that is
//    its distinct maximal runs of word characters. Apostrophes, hyphens and points split words ("don't" gives
//    "don" and "t", "3.14" gives "3" and "14"); "snake_case" is one word.
//  - entity_phrase_set: the distinct capitalised phrases of the text as written, which the fixed phrase pattern
//    \b[A-Z][a-z]+(?:\s+[A-Z][a-z]+)*\b finds: chains of words made of one ASCII capital and ASCII small letters,
//    with the whitespace between them kept as it stands.
// No pattern runs: the hand-written scanners of word_scan.hpp find exactly the patterns' matches, in one pass over
// the text for both sets. tests/cpp/text_test.cpp holds them, and these sets, to the patterns compiled by the
// regex layer on generated text. The sets view the text and a buffer of this object, so the text must outlive its
// reading; the object cannot be copied or moved.
class TextWordSets {
public:
    enum class Phrases { skip, collect };

    TextWordSets() = default;
    explicit TextWordSets(std::string_view text, Phrases phrases = Phrases::collect) { read(text, phrases); }
    TextWordSets(const TextWordSets&) = delete;
    TextWordSets& operator=(const TextWordSets&) = delete;

    // Replaces the sets with those of `text`, reusing their storage: reading many texts in turn allocates little.
    void read(std::string_view text, Phrases phrases = Phrases::collect);

    const WordViewSet& regex_word_set() const noexcept { return words_; }
    // Empty when built with Phrases::skip.
    const WordViewSet& entity_phrase_set() const noexcept { return phrases_; }

private:
    // Lowercase copies of the runs that lowercasing changes.
    LoweredWords lowered_;
    WordViewSet words_;
    WordViewSet phrases_;
};

}  // namespace vexhold::text
