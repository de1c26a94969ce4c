#include "text_word_sets.hpp"

#include <algorithm>

#include "types/error.hpp"
#include "unicode.hpp"
#include "word_scan.hpp"

namespace vexhold::text {

TextWordSets::TextWordSets(std::string_view text, Phrases phrases) : text_(text) {
    // Lowercasing keeps every character's standing as a word character, so the runs of the lowercased text are
    // the lowercased runs of the text: one pass over the text finds the words and the phrases alike.
    bool collect = phrases == Phrases::collect;
    // One distinct word per eight bytes is a generous guess for prose; it is capped, since long texts repeat
    // their words and a large table would be zeroed for nothing.
    constexpr std::size_t most_words_expected = 1024;
    words_.reserve(std::min(text.size() / 8, most_words_expected));
    auto add_phrase = [&](std::string_view phrase) { phrases_.insert(phrase); };
    PhraseChain chain(text);
    for_each_word_run(text, [&](std::string_view run, bool ascii_lowercase) {
        if (collect) chain.add(run, add_phrase);
        words_.insert(ascii_lowercase ? run : lowercase_run(run));
    });
    if (collect) chain.finish(add_phrase);
}

std::string_view TextWordSets::lowercase_run(std::string_view run) {
    auto start = static_cast<std::size_t>(run.data() - text_.data());
    if (lowered_.empty()) {
        // A lowercase is at most half as long again as its source. Room for the rest of the text, reserved when
        // the first run needs it, keeps the buffer in place, so the views into it stay valid.
        std::size_t rest = text_.size() - start;
        lowered_.reserve(rest + rest / 2);
    }
    const char* buffer = lowered_.data();
    std::size_t at = lowered_.size();
    append_lowercase(lowered_, text_, start, run.size());
    if (lowered_.data() != buffer) throw InternalFault("lowercase buffer moved while words viewed it");
    return std::string_view(lowered_).substr(at);
}

}  // namespace vexhold::text
