/*
 * Stores WordSet's members: the WordViewSet index decides whether a word is new, and only then
 * does keep copy it into the unused tail of the last owned block. Blocks are only appended and
 * never reallocated, so the views the index holds stay valid until clear or destruction. The move
 * operations hand over the index, the blocks and the free cursor together and leave the source
 * empty. word_set and lower_word_set build a set from a text's words.
 */
#include "word_set.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "unicode.hpp"

namespace vexhold::text {

WordSet::WordSet(WordSet&& other) noexcept
    : index_(std::exchange(other.index_, {})),
      blocks_(std::exchange(other.blocks_, {})),
      free_(std::exchange(other.free_, nullptr)),
      free_size_(std::exchange(other.free_size_, 0)) {}

WordSet& WordSet::operator=(WordSet&& other) noexcept {
    index_ = std::exchange(other.index_, {});
    blocks_ = std::exchange(other.blocks_, {});
    free_ = std::exchange(other.free_, nullptr);
    free_size_ = std::exchange(other.free_size_, 0);
    return *this;
}

std::string_view WordSet::keep(std::string_view word) {
    if (word.size() > free_size_) {
        // Blocks hold many words each and double in size, so a small set costs one small block and a large one
        // few; a word longer than a block gets a block of its own size.
        std::size_t block_size = std::size_t{256} << std::min<std::size_t>(blocks_.size(), 6);
        // The shift is capped at 6, so the blocks run 256, 512 and so on up to 16384 bytes. From
        // the seventh block on, every block is 16384 bytes, and a 20000-byte word gets a
        // 20000-byte block.
        std::size_t size = std::max(block_size, word.size());
        free_ = blocks_.emplace_back(Block{std::make_unique_for_overwrite<char[]>(size), size}).bytes.get();
        free_size_ = size;
    }
    char* kept = free_;
    if (!word.empty()) std::memcpy(kept, word.data(), word.size());
    free_ += word.size();
    free_size_ -= word.size();
    return {kept, word.size()};
}

void WordSet::clear() noexcept {
    index_.clear();
    if (blocks_.empty()) return;
    // The cleared index held views into the erased blocks, so none of them is left dangling. The
    // last block is then reused from its start.
    blocks_.erase(blocks_.begin(), blocks_.end() - 1);
    free_ = blocks_.back().bytes.get();
    free_size_ = blocks_.back().size;
}

void WordSet::insert(std::string_view word) {
    index_.insert(word, WordViewSet::key_of(word), [&](std::string_view new_word) { return keep(new_word); });
}

std::string_view WordSet::stored(std::string_view word) { return index_[intern(word, WordViewSet::key_of(word)).first]; }

WordSet word_set(std::string_view text) {
    WordSet words;
    for_each_word(text, [&](std::string_view word) { words.insert(word); });
    return words;
}

WordSet lower_word_set(std::string_view text) { return word_set(to_lowercase(text)); }

}  // namespace vexhold::text
