#include "sentences.hpp"

#include <algorithm>
#include <array>

#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace vexhold::heuristics {
namespace {

constexpr std::array<std::string_view, 17> SENTENCE_ABBREVIATIONS = {
    "mr.", "ms.", "dr.", "sr.", "jr.", "st.", "vs.", "mrs.", "inc.",
    "ltd.", "etc.", "e.g.", "i.e.", "u.s.", "u.k.", "prof.", "corp.",
};

// Brackets and quotes that may wrap an abbreviation, as in "(e.g." or "'etc.'".
constexpr std::string_view WRAPPER_CHARACTERS = "()[]{}\"'`";

// Lowercasing never maps a character to nothing, so a word of more characters than the longest abbreviation
// (five) cannot be one, and most words are settled without lowercasing them.
bool is_abbreviation(std::string_view word) {
    const std::size_t first = word.find_first_not_of(WRAPPER_CHARACTERS);
    if (first == std::string_view::npos) return false;
    const std::size_t last = word.find_last_not_of(WRAPPER_CHARACTERS);
    const std::string_view stripped = word.substr(first, last + 1 - first);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < stripped.size() && characters <= 5; ++characters) text::utf8::decode(stripped, i);
    if (characters > 5) return false;
    const std::string lower = text::to_lowercase(stripped);
    return std::find(SENTENCE_ABBREVIATIONS.begin(), SENTENCE_ABBREVIATIONS.end(), lower) !=
           SENTENCE_ABBREVIATIONS.end();
}

bool ends_sentence(std::string_view word) {
    switch (word.back()) {
        case '!': case '?': return true;
        case '.': return !is_abbreviation(word);
        default: return false;
    }
}

// The words of `span` joined by single spaces.
std::string join_words(std::string_view span) {
    std::string sentence;
    text::for_each_word(span, [&](std::string_view word) {
        if (!sentence.empty()) sentence += ' ';
        sentence += word;
    });
    return sentence;
}

}  // namespace

std::vector<std::string> split_sentences(std::string_view text) {
    std::vector<std::string> sentences;
    // The current sentence runs from the first byte of its first word to the last byte of its last word; when
    // single spaces alone separate its words it is that stretch of the text, copied once.
    std::size_t start = std::string_view::npos;
    std::size_t end = 0;
    bool single_spaced = true;
    auto finish = [&] {
        const std::string_view span = text.substr(start, end - start);
        sentences.push_back(single_spaced ? std::string(span) : join_words(span));
        start = std::string_view::npos;
    };
    text::for_each_word(text, [&](std::string_view word) {
        const auto offset = static_cast<std::size_t>(word.data() - text.data());
        if (start == std::string_view::npos) {
            start = offset;
            single_spaced = true;
        } else if (offset != end + 1 || text[end] != ' ') {
            single_spaced = false;
        }
        end = offset + word.size();
        if (ends_sentence(word)) finish();
    });
    if (start != std::string_view::npos) finish();
    return sentences;
}

}  // namespace vexhold::heuristics
