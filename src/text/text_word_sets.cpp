#include "text_word_sets.hpp"

#include <algorithm>
#include <stdexcept>

#include "unicode.hpp"
#include "word_scan.hpp"

namespace vexhold::text {
namespace {

bool is_ascii(std::string_view run) noexcept {
    return std::all_of(run.begin(), run.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

TextWordSets::TextWordSets(std::string_view text, Phrases phrases) {
    // Lowercasing keeps every character's standing as a word character, so the runs of the lowercased text are
    // the lowercased runs of the text: one pass over the text finds the words and the phrases alike.
    bool collect = phrases == Phrases::collect;
    auto add_phrase = [&](std::string_view phrase) { phrases_.insert(phrase); };
    PhraseChain chain(text);
    if (lowercases_piecewise(text)) {
        // A lowercase is at most half as long again as its source; with that much room reserved, the buffer
        // never moves and the views into it stay valid.
        lowered_.reserve(text.size() + text.size() / 2);
        for_each_word_run(text, [&](std::string_view run, bool ascii_lowercase) {
            if (collect) chain.add(run, add_phrase);
            words_.insert(ascii_lowercase ? run : lowercase_run(run));
        });
    } else {
        // A capital sigma needs its neighbours: the whole text is lowercased at once, and each run is found in
        // the result by the lengths of the lowercased text before it.
        lowered_ = to_lowercase(text);
        std::size_t read = 0;
        std::size_t written = 0;
        for_each_word_run(text, [&](std::string_view run, bool) {
            if (collect) chain.add(run, add_phrase);
            auto start = static_cast<std::size_t>(run.data() - text.data());
            written += lowercase_size(text.substr(read, start - read));
            std::size_t size = lowercase_size(run);
            words_.insert(std::string_view(lowered_).substr(written, size));
            written += size;
            read = start + run.size();
        });
    }
    if (collect) chain.finish(add_phrase);
}

std::string_view TextWordSets::lowercase_run(std::string_view run) {
    const char* buffer = lowered_.data();
    std::size_t at = lowered_.size();
    if (is_ascii(run)) {
        for (char c : run) lowered_ += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
        append_lowercase_piece(lowered_, run);
    }
    if (lowered_.data() != buffer) throw std::logic_error("lowercase buffer moved while words viewed it");
    return std::string_view(lowered_).substr(at);
}

}  // namespace vexhold::text
