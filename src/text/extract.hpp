#pragma once
// Entity and number extraction for the claim signals, which compare two texts by the names and figures they
// mention.
#include <string>
#include <string_view>

#include "word_set.hpp"
#include "word_view_set.hpp"

namespace vexhold::text {

// Entity phrases: runs of consecutive whitespace-separated words that start with an upper-case letter followed by
// a lower-case one (ASCII or any script), each run joined by one space. Only the first two characters of a word
// are tested, so trailing punctuation stays: "we met Barack Obama in Paris, France" gives "Barack Obama" and
// "Paris, France".
//
// The entity phrases of one text: views into the text where a phrase stands in it as joined (its words one
// space apart, as most are), else into copies kept here.
struct EntityPhrases {
    WordViewSet phrases;
    WordSet copies;
    std::string joining;  // the phrase being joined
};

// EntityChain takes the words of a text in order and puts each finished phrase into a set; it lets a caller
// that walks the words for another purpose find the entities in the same pass.
class EntityChain {
public:
    // Empties `entities`, which keeps its storage. Every word added is a non-empty view into `text`, which must
    // outlive the phrases.
    EntityChain(std::string_view text, EntityPhrases& entities);
    void add(std::string_view word) {
        // Most words start with an ASCII byte that is no capital, and so end any phrase at once.
        auto first = static_cast<unsigned char>(word[0]);
        if (first < 0x80 && (first < 'A' || first > 'Z')) {
            finish();
            return;
        }
        add_candidate(word);
    }
    // Ends the text; call it after the last word.
    void finish() {
        if (start_ != std::string_view::npos) end_phrase();
    }

private:
    // `word` starts with a capital or a character beyond ASCII.
    void add_candidate(std::string_view word);
    void end_phrase();

    std::string_view text_;
    EntityPhrases& entities_;
    // The phrase in progress is text_[start_, end_) while its words stand one space apart; after that it is
    // copied into entities_.joining and continued there.
    std::size_t start_ = std::string_view::npos;
    std::size_t end_ = 0;
    bool joining_ = false;
};

// Runs of ASCII digits with their inner points and commas, trailing points and commas trimmed. Numbers stay
// text: "1,000" and "1000" differ, and no sign, exponent or unit is taken.
WordSet extract_numbers(std::string_view text);

}  // namespace vexhold::text
