#pragma once
// Entity and number extraction for the claim signals, which compare two texts by the names and figures they
// mention.
#include <string>
#include <string_view>

#include "word_set.hpp"

namespace vexhold::text {

// Entity phrases: runs of consecutive whitespace-separated words that start with an upper-case letter followed by
// a lower-case one (ASCII or any script), each run joined by one space. Only the first two characters of a word
// are tested, so trailing punctuation stays: "we met Barack Obama in Paris, France" gives "Barack Obama" and
// "Paris, France".
//
// EntityChain takes the words of a text in order and puts each finished phrase into a set; it lets a caller
// that walks the words for another purpose find the entities in the same pass.
class EntityChain {
public:
    // Empties `entities` and `run` (scratch space for the phrase being joined); both keep their storage.
    EntityChain(std::string& run, WordSet& entities);
    void add(std::string_view word);
    // Ends the text; call it after the last word.
    void finish();

private:
    std::string& run_;
    WordSet& entities_;
};

// Runs of ASCII digits with their inner points and commas, trailing points and commas trimmed. Numbers stay
// text: "1,000" and "1000" differ, and no sign, exponent or unit is taken.
WordSet extract_numbers(std::string_view text);

}  // namespace vexhold::text
