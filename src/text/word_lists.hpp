#pragma once
// The fixed vocabularies of the text heuristics. Every word is ASCII, lower case, with the ASCII apostrophe.
//
// The two negation lists differ on purpose and are never merged: the signal list holds "couldn't", "without"
// and "none", the lite list "nothing", "nowhere" and "don't". Each heuristic uses the one it was tuned with.
#include <string_view>

#include "word_set.hpp"
#include "word_view_set.hpp"

namespace vexhold::text {

// English stop words, dropped from the content words of the factual divergence.
const WordSet& lite_stop_words();

// Negation words of the lite score and the factual divergence.
const WordSet& lite_negation_words();

// Whether some member of `words` is one of the lite negation words.
bool has_lite_negation(const WordViewSet& words);

// Whether some member of `words` is one of the negation words of the claim signals.
bool has_signal_negation(const WordViewSet& words);

// Whether `word` is one of the negation words of the claim signals.
bool is_signal_negation_word(std::string_view word);

// The words that carry no content for the claim signals: the function words and the negation words.
const WordSet& signal_function_and_negation_words();

}  // namespace vexhold::text
