#include "extract.hpp"

#include <unicode/uchar.h>

#include <string>

#include "unicode.hpp"
#include "utf8.hpp"

namespace vexhold::text {
namespace {

bool is_upper(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return u_isUUppercase(static_cast<UChar32>(c)) != 0;
}

bool is_lower(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z';
    return u_isULowercase(static_cast<UChar32>(c)) != 0;
}

bool starts_entity(std::string_view word) {
    std::size_t i = 0;
    char32_t first = utf8::decode(word, i);
    if (i >= word.size()) return false;
    return is_upper(first) && is_lower(utf8::decode(word, i));
}

}  // namespace

EntityChain::EntityChain(std::string_view text, EntityPhrases& entities) : text_(text), entities_(entities) {
    entities_.phrases.clear();
    entities_.copies.clear();
}

void EntityChain::add_candidate(std::string_view word) {
    if (!starts_entity(word)) {
        finish();
        return;
    }
    auto start = static_cast<std::size_t>(word.data() - text_.data());
    std::string& joining = entities_.joining;
    if (start_ == std::string_view::npos) {
        start_ = start;
    } else if (joining_) {
        joining += ' ';
        joining += word;
    } else if (start != end_ + 1 || text_[end_] != ' ') {
        // Most phrases stand in the text as they are joined; the others are copied from here on.
        joining.assign(text_.substr(start_, end_ - start_));
        joining += ' ';
        joining += word;
        joining_ = true;
    }
    end_ = start + word.size();
}

void EntityChain::end_phrase() {
    if (joining_) {
        // A joined phrase is copied only when the set lacks it.
        std::string_view joined = entities_.joining;
        entities_.phrases.insert(joined, WordViewSet::key_of(joined),
                                 [&](std::string_view phrase) { return entities_.copies.stored(phrase); });
    } else {
        entities_.phrases.insert(text_.substr(start_, end_ - start_));
    }
    start_ = std::string_view::npos;
    joining_ = false;
}

WordSet extract_numbers(std::string_view text) {
    WordSet numbers;
    constexpr std::size_t none = std::string_view::npos;
    std::size_t start = none;
    auto finish_number = [&](std::size_t end) {
        // A number starts with a digit, so trimming never empties it.
        std::string_view number = text.substr(start, end - start);
        numbers.insert(number.substr(0, number.find_last_not_of(".,") + 1));
        start = none;
    };
    // Only ASCII bytes extend a number, and no byte of a multi-byte character is ASCII, so bytes suffice.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            if (start == none) start = i;
        } else if (start != none && c != '.' && c != ',') {
            finish_number(i);
        }
    }
    if (start != none) finish_number(text.size());
    return numbers;
}

}  // namespace vexhold::text
