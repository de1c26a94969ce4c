#include "word_set.hpp"

#include "unicode.hpp"

namespace vexhold::text {
namespace {

std::size_t count_common(const WordSet& smaller, const WordSet& larger) {
    std::size_t common = 0;
    for (const std::string& word : smaller) common += larger.contains(word) ? 1 : 0;
    return common;
}

}  // namespace

WordSet word_set(std::string_view text) {
    WordSet words;
    for_each_word(text, [&](std::string_view word) {
        if (!words.contains(word)) words.emplace(word);
    });
    return words;
}

WordSet lower_word_set(std::string_view text) { return word_set(to_lowercase(text)); }

double jaccard(const WordSet& a, const WordSet& b) {
    const WordSet& smaller = a.size() <= b.size() ? a : b;
    const WordSet& larger = a.size() <= b.size() ? b : a;
    std::size_t common = count_common(smaller, larger);
    std::size_t united = larger.size() + (smaller.size() - common);
    return static_cast<double>(common) / static_cast<double>(united);
}

double containment(const WordSet& a, const WordSet& b) {
    return static_cast<double>(count_common(a, b)) / static_cast<double>(a.size());
}

}  // namespace vexhold::text
