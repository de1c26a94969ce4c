#pragma once
#include <cstddef>
#include <memory>
#include <string_view>

namespace vexhold::text {

// Lowercase copies of words of one text, written back to back into one buffer that never moves, so that sets of
// views can hold them beside views into the text itself. Each word lowercases as it reads within the whole text
// (the final-sigma rule looks past a word's ends).
class LoweredWords {
public:
    // Forgets the words of the text before and keeps the buffer for the words of `text`.
    void reset(std::string_view text) noexcept {
        text_ = text;
        size_ = 0;
        sized_ = false;
    }
    // The lowercase of `word`, a view into the text; valid until the next reset.
    std::string_view lower(std::string_view word);

private:
    std::string_view text_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    bool sized_ = false;  // whether the buffer has room for every word of the text
};

}  // namespace vexhold::text
