#include "word_set.hpp"

#include "unicode.hpp"
#include "word_scan.hpp"

namespace vexhold::text {
namespace {

// Building a string only for a word not seen before keeps repeated words cheap.
void insert_word(WordSet& words, std::string_view word) {
    if (!words.contains(word)) words.emplace(word);
}

}  // namespace

std::size_t count_common(const WordSet& a, const WordSet& b) {
    const WordSet& smaller = a.size() <= b.size() ? a : b;
    const WordSet& larger = a.size() <= b.size() ? b : a;
    std::size_t common = 0;
    for (const std::string& word : smaller) common += larger.contains(word) ? 1 : 0;
    return common;
}

WordSet word_set(std::string_view text) {
    WordSet words;
    for_each_word(text, [&](std::string_view word) { insert_word(words, word); });
    return words;
}

WordSet lower_word_set(std::string_view text) { return word_set(to_lowercase(text)); }

WordSet word_run_set(std::string_view text) {
    WordSet words;
    for_each_word_run(text, [&](std::string_view word) { insert_word(words, word); });
    return words;
}

WordSet regex_word_set(std::string_view text) { return word_run_set(to_lowercase(text)); }

WordSet entity_phrase_set(std::string_view text) {
    WordSet phrases;
    for_each_capitalised_phrase(text, [&](std::string_view phrase) { insert_word(phrases, phrase); });
    return phrases;
}

double jaccard(const WordSet& a, const WordSet& b) {
    std::size_t common = count_common(a, b);
    std::size_t united = a.size() + b.size() - common;
    return static_cast<double>(common) / static_cast<double>(united);
}

double containment(const WordSet& a, const WordSet& b) {
    return static_cast<double>(count_common(a, b)) / static_cast<double>(a.size());
}

}  // namespace vexhold::text
