#include "text_word_sets.hpp"

#include "word_scan.hpp"

namespace vexhold::text {

void TextWordSets::read(std::string_view text, Phrases phrases) {
    // Lowercasing keeps every character's standing as a word character, so the runs of the lowercased text are
    // the lowercased runs of the text: one pass over the text finds the words and the phrases alike.
    bool collect = phrases == Phrases::collect;
    words_.clear();
    words_.reserve_for_text(text.size());
    phrases_.clear();
    lowered_.reset(text);
    auto add_phrase = [&](std::string_view phrase) { phrases_.insert(phrase); };
    PhraseChain chain(text);
    for_each_word_run(text, [&](const WordRun& run) {
        if (collect) chain.add(run, add_phrase);
        words_.insert(run.ascii_lowercase ? run.text : lowered_.lower(run.text));
    });
    if (collect) chain.finish(add_phrase);
}

}  // namespace vexhold::text
