#pragma once
// Entity and number extraction for the claim signals, which compare two texts by the names and figures they
// mention.
#include <string>
#include <string_view>

#include "word_set.hpp"

namespace vexhold::text {

// Fills `entities`, emptied first, with the runs of consecutive whitespace-separated words of `text` that start
// with an upper-case letter followed by a lower-case one (ASCII or any script), each run joined by one space.
// Only the first two characters of a word are tested, so trailing punctuation stays: "we met Barack Obama in
// Paris, France" gives "Barack Obama" and "Paris, France". `run` is scratch space; both keep their storage for
// the next text.
void extract_entities(std::string_view text, std::string& run, WordSet& entities);

// Runs of ASCII digits with their inner points and commas, trailing points and commas trimmed. Numbers stay
// text: "1,000" and "1000" differ, and no sign, exponent or unit is taken.
WordSet extract_numbers(std::string_view text);

}  // namespace vexhold::text
