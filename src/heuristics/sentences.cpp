#include "sentences.hpp"

#include <algorithm>
#include <array>

#include "text/unicode.hpp"

namespace vexhold::heuristics {
namespace {

constexpr std::array<std::string_view, 17> sentence_abbreviations = {
    "mr.", "ms.", "dr.", "sr.", "jr.", "st.", "vs.", "mrs.", "inc.",
    "ltd.", "etc.", "e.g.", "i.e.", "u.s.", "u.k.", "prof.", "corp.",
};

// Brackets and quotes that may wrap an abbreviation, as in "(e.g." or "'etc.'".
constexpr std::string_view wrapper_characters = "()[]{}\"'`";

bool is_abbreviation(std::string_view word) {
    const std::size_t first = word.find_first_not_of(wrapper_characters);
    if (first == std::string_view::npos) return false;
    const std::size_t last = word.find_last_not_of(wrapper_characters);
    const std::string lower = text::to_lowercase(word.substr(first, last + 1 - first));
    return std::find(sentence_abbreviations.begin(), sentence_abbreviations.end(), lower) !=
           sentence_abbreviations.end();
}

bool ends_sentence(std::string_view word) {
    switch (word.back()) {
        case '!': case '?': return true;
        case '.': return !is_abbreviation(word);
        default: return false;
    }
}

}  // namespace

std::vector<std::string> split_sentences(std::string_view text) {
    std::vector<std::string> sentences;
    std::string current;
    text::for_each_word(text, [&](std::string_view word) {
        if (!current.empty()) current += ' ';
        current += word;
        if (ends_sentence(word)) {
            sentences.push_back(std::move(current));
            current.clear();
        }
    });
    if (!current.empty()) sentences.push_back(std::move(current));
    return sentences;
}

}  // namespace vexhold::heuristics
