#include "text_word_sets.hpp"

#include <stdexcept>

#include "unicode.hpp"
#include "word_scan.hpp"

namespace vexhold::text {

TextWordSets::TextWordSets(std::string_view text, Phrases phrases) : text_(text) {
    // Lowercasing keeps every character's standing as a word character, so the runs of the lowercased text are
    // the lowercased runs of the text: one pass over the text finds the words and the phrases alike.
    // A lowercase is at most half as long again as its source; with that much room reserved, the buffer never
    // moves and the views into it stay valid.
    lowered_.reserve(text.size() + text.size() / 2);
    bool collect = phrases == Phrases::collect;
    auto add_phrase = [&](std::string_view phrase) { phrases_.insert(phrase); };
    PhraseChain chain(text);
    for_each_word_run(text, [&](std::string_view run, bool ascii_lowercase) {
        if (collect) chain.add(run, add_phrase);
        words_.insert(ascii_lowercase ? run : lowercase_run(run));
    });
    if (collect) chain.finish(add_phrase);
}

std::string_view TextWordSets::lowercase_run(std::string_view run) {
    const char* buffer = lowered_.data();
    std::size_t at = lowered_.size();
    append_lowercase(lowered_, text_, static_cast<std::size_t>(run.data() - text_.data()), run.size());
    if (lowered_.data() != buffer) throw std::logic_error("lowercase buffer moved while words viewed it");
    return std::string_view(lowered_).substr(at);
}

}  // namespace vexhold::text
