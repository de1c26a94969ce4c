#pragma once
// The module's open-addressing table of strings: the sets of words a heuristic builds for one call, and (through
// WordSet, which keeps copies) the BM25 index's terms, whose ids are their positions. Every word of a text is
// looked up, so the set is a flat table over views into texts that outlive it: no word is copied, and a lookup is
// one hash and usually one probe that settles most words without reading the text again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace vexhold::text {

class WordViewSet {
public:
    // A word's hash, and its first eight bytes (all its bytes when it is shorter) packed into one number. Every
    // set hashes alike, so a word hashed once can be looked up in several sets, and a member's stored key can
    // probe another set without hashing it again.
    struct Key {
        std::uint64_t hash;
        std::uint64_t head;
    };
    static Key key_of(std::string_view word) noexcept;

    static constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

    // Adds `word` unless the set holds it already; true when it was added. The text it views must outlive the set.
    bool insert(std::string_view word) { return insert(word, key_of(word)); }
    bool insert(std::string_view word, const Key& key) {
        return insert(word, key, [](std::string_view new_word) { return new_word; });
    }
    // The same, keeping `keep(word)` instead of `word` when it is new: a copy of the word that outlives the set,
    // made only for a word the set lacks.
    template <class Keep>
    bool insert(std::string_view word, const Key& key, Keep&& keep) {
        return intern(word, key, std::forward<Keep>(keep)).second;
    }
    // As insert, returning also the word's position in the order of first insertion.
    template <class Keep>
    std::pair<std::size_t, bool> intern(std::string_view word, const Key& key, Keep&& keep);
    bool contains(std::string_view word) const noexcept { return contains(word, key_of(word)); }
    bool contains(std::string_view word, const Key& key) const noexcept { return index_of(word, key) != NOT_FOUND; }
    // The position of `word` in the order of first insertion, or NOT_FOUND.
    std::size_t index_of(std::string_view word, const Key& key) const noexcept {
        if (members_.empty()) return NOT_FOUND;
        const Slot& s = slots_[find_slot(word, key)];
        return taken(s) ? s.member : NOT_FOUND;
    }
    // Empties the set and keeps its table for the next words, unless the table has grown large. Emptying takes no
    // pass over the table: its slots are marked as taken in one round of filling only, and a new round begins.
    void clear() noexcept;
    // Makes room for `count` members at once, sparing the set its first regrowths.
    void reserve(std::size_t count);
    // Makes room for the distinct words of a text of `bytes` bytes besides the members held.
    void reserve_for_text(std::size_t bytes) { reserve(size() + words_expected(bytes)); }
    // How many distinct words a text of `bytes` bytes has room for: one per eight bytes is a generous guess for
    // prose, capped, since long texts repeat their words and a large table would be zeroed for nothing.
    static std::size_t words_expected(std::size_t bytes) noexcept { return std::min<std::size_t>(bytes / 8, 1024); }

    std::size_t size() const noexcept { return members_.size(); }
    // The member at `index` in the order of first insertion.
    std::string_view operator[](std::size_t index) const noexcept { return members_[index]; }
    bool empty() const noexcept { return members_.empty(); }
    // Members in the order they were first inserted.
    auto begin() const noexcept { return members_.begin(); }
    auto end() const noexcept { return members_.end(); }
    // Calls `visit(word, key)` for every member, in the order they were first inserted.
    template <class Visit>
    void for_each_keyed(Visit&& visit) const {
        for (std::size_t i = 0; i < members_.size(); ++i) visit(members_[i], keys_[i]);
    }

private:
    // A slot holds what settles most probes without leaving the table; the member's other facts lie beside it.
    struct Slot {
        std::uint32_t round = 0;  // the round of filling in which the slot was taken; taken now if it is this one
        std::uint32_t tag = 0;    // the high half of the member's hash, whose low bits chose the slot
        std::size_t member = 0;   // the member's index
    };
    static std::uint32_t tag_of(const Key& key) noexcept { return static_cast<std::uint32_t>(key.hash >> 32); }
    bool taken(const Slot& s) const noexcept { return s.round == round_; }
    static std::uint64_t load(const char* bytes, std::size_t count) noexcept {
        std::uint64_t v = 0;
        std::memcpy(&v, bytes, count);
        return v;
    }
    static std::uint64_t mix(std::uint64_t h, std::uint64_t block) noexcept {
        // The shift after the multiply brings the well-mixed high bits down to the low bits that pick the slot.
        h = (h ^ block) * 0xBF58476D1CE4E5B9ULL;
        return h ^ (h >> 31);
    }
    // The slot that holds `word`, or the empty slot where it would go.
    std::size_t find_slot(std::string_view word, const Key& key) const noexcept;
    // Makes `word` a member in the empty `slot`.
    void add(std::size_t slot, std::string_view word, const Key& key);
    void grow();
    void rehash(std::size_t slot_count);

    std::vector<std::string_view> members_;
    std::vector<Key> keys_;  // the key of each member
    std::vector<Slot> slots_;
    std::uint32_t round_ = 1;  // fresh slots are of round 0: empty
};

// |a ∩ b|, counted by probing the larger set with the stored keys of the smaller.
std::size_t count_common(const WordViewSet& a, const WordViewSet& b) noexcept;

// Hashing and probing are inline: scanning loops call them once or more for every word of a text.

inline WordViewSet::Key WordViewSet::key_of(std::string_view word) noexcept {
    // Below eight bytes the head is read without a loop, from reads that may overlap: with the length beside
    // it, the head still tells every word of that length apart.
    const char* p = word.data();
    std::size_t n = word.size();
    std::uint64_t head = 0;
    if (n >= 8) head = load(p, 8);
    else if (n >= 4) head = load(p, 4) | load(p + n - 4, 4) << 32;
    else if (n > 0) head = load(p, 1) | load(p + n / 2, 1) << 8 | load(p + n - 1, 1) << 16;
    std::uint64_t hash = mix(0x9E3779B97F4A7C15ULL ^ n, head);
    if (n > 8) {
        for (std::size_t i = 8; i + 8 < n; i += 8) hash = mix(hash, load(p + i, 8));
        hash = mix(hash, load(p + n - 8, 8));
    }
    return {hash, head};
}

inline std::size_t WordViewSet::find_slot(std::string_view word, const Key& key) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = key.hash & mask;; slot = (slot + 1) & mask) {
        const Slot& s = slots_[slot];
        if (!taken(s)) return slot;
        if (s.tag != tag_of(key)) continue;
        // Up to eight bytes the head is the whole word; only longer words are compared in their texts.
        std::string_view member = members_[s.member];
        if (keys_[s.member].head == key.head && member.size() == word.size() &&
            (word.size() <= 8 || std::memcmp(member.data() + 8, word.data() + 8, word.size() - 8) == 0)) {
            return slot;
        }
    }
}

template <class Keep>
std::pair<std::size_t, bool> WordViewSet::intern(std::string_view word, const Key& key, Keep&& keep) {
    // At most half the slots are taken, so every probe sequence reaches an empty slot soon.
    if (2 * (members_.size() + 1) > slots_.size()) grow();
    std::size_t slot = find_slot(word, key);
    if (taken(slots_[slot])) return {slots_[slot].member, false};
    add(slot, keep(word), key);
    return {members_.size() - 1, true};
}

}  // namespace vexhold::text
