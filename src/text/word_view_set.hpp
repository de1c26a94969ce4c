#pragma once
// The sets of words a heuristic builds for one call. Every word of a text is looked up, so the set is a flat
// open-addressing table over views into texts that outlive it: no word is copied, and a lookup is one hash and
// usually one probe that settles most words without reading the text again.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vexhold::text {

class WordViewSet {
public:
    // Adds `word` unless the set holds it already. The text it views must outlive the set.
    void insert(std::string_view word) {
        insert(word, [](std::string_view new_word) { return new_word; });
    }
    // The same, keeping `keep(word)` instead of `word` when it is new: a copy of the word that outlives the set,
    // made only for a word the set lacks.
    template <class Keep>
    void insert(std::string_view word, Keep&& keep);
    bool contains(std::string_view word) const noexcept;
    // Empties the set and keeps its table for the next words, unless the table has grown large.
    void clear() noexcept;
    // Makes room for `count` members at once, sparing the set its first regrowths.
    void reserve(std::size_t count);

    std::size_t size() const noexcept { return members_.size(); }
    bool empty() const noexcept { return members_.empty(); }
    // Members in the order they were first inserted.
    auto begin() const noexcept { return members_.begin(); }
    auto end() const noexcept { return members_.end(); }

private:
    // A word's hash, and its first eight bytes (all its bytes when it is shorter) packed into one number.
    struct Key {
        std::uint64_t hash;
        std::uint64_t head;
    };
    struct Slot {
        Key key{};
        std::size_t size = 0;
        std::size_t member = 0;  // 1 + the member's index; 0 marks an empty slot
    };
    static Key key_of(std::string_view word) noexcept;
    // The slot that holds `word`, or the empty slot where it would go.
    std::size_t find_slot(std::string_view word, const Key& key) const noexcept;
    void grow();
    void rehash(std::size_t slot_count);

    std::vector<std::string_view> members_;
    std::vector<Slot> slots_;
};

template <class Keep>
void WordViewSet::insert(std::string_view word, Keep&& keep) {
    // At most half the slots are taken, so every probe sequence reaches an empty slot soon.
    if (2 * (members_.size() + 1) > slots_.size()) grow();
    Key key = key_of(word);
    Slot& slot = slots_[find_slot(word, key)];
    if (slot.member != 0) return;
    members_.push_back(keep(word));
    slot = {key, word.size(), members_.size()};
}

}  // namespace vexhold::text
