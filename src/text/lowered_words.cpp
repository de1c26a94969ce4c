#include "lowered_words.hpp"

#include "types/error.hpp"
#include "unicode.hpp"

namespace vexhold::text {

std::string_view LoweredWords::lower(std::string_view word) {
    auto start = static_cast<std::size_t>(word.data() - text_.data());
    if (!sized_) {
        // Room for the lowercase of the rest of the text, made before the first copy is viewed, is room for every
        // word still to come: the buffer never has to move.
        std::size_t room = most_lowercase_bytes(text_.size() - start);
        if (room > capacity_) {
            buffer_ = std::make_unique_for_overwrite<char[]>(room);
            capacity_ = room;
        }
        sized_ = true;
    }
    if (most_lowercase_bytes(word.size()) > capacity_ - size_) throw InternalFault("lowered words outgrew their buffer");
    char* out = buffer_.get() + size_;
    auto length = static_cast<std::size_t>(write_lowercase(out, text_, start, word.size()) - out);
    size_ += length;
    return {out, length};
}

}  // namespace vexhold::text
