#include "word_view_set.hpp"

#include <algorithm>

namespace vexhold::text {

std::size_t count_common(const WordViewSet& a, const WordViewSet& b) noexcept {
    if (b.size() < a.size()) return count_common(b, a);
    std::size_t common = 0;
    a.for_each_keyed([&](std::string_view word, const WordViewSet::Key& key) { common += b.contains(word, key); });
    return common;
}

void WordViewSet::clear() noexcept {
    constexpr std::size_t kept_slots = 1024;
    members_.clear();
    keys_.clear();
    if (slots_.size() > kept_slots) {
        slots_.clear();
        slots_.shrink_to_fit();
    } else if (++round_ == 0) {
        // After 2^32 - 1 rounds the marks start over from a table made empty by hand.
        std::fill(slots_.begin(), slots_.end(), Slot{});
        round_ = 1;
    }
}

void WordViewSet::reserve(std::size_t count) {
    members_.reserve(count);
    keys_.reserve(count);
    std::size_t slot_count = slots_.empty() ? 16 : slots_.size();
    while (slot_count < 2 * count) slot_count *= 2;
    if (slot_count > slots_.size()) rehash(slot_count);
}

void WordViewSet::add(std::size_t slot, std::string_view word, const Key& key) {
    keys_.push_back(key);
    try {
        members_.push_back(word);
    } catch (...) {
        // A failed allocation leaves the set as it was.
        keys_.pop_back();
        throw;
    }
    slots_[slot] = {round_, tag_of(key), members_.size() - 1};
}

// The member lists grow with the table, so a set filled from empty regrows a few times, not at every power of two.
void WordViewSet::grow() { reserve(slots_.empty() ? 8 : slots_.size()); }

void WordViewSet::rehash(std::size_t slot_count) {
    std::vector<Slot> old(slot_count);
    old.swap(slots_);
    const std::uint32_t round = round_;
    // The new table starts a round of its own, in which only the members are placed.
    round_ = 1;
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.round != round) continue;
        std::size_t slot = keys_[s.member].hash & mask;
        while (taken(slots_[slot])) slot = (slot + 1) & mask;
        slots_[slot] = {round_, s.tag, s.member};
    }
}

}  // namespace vexhold::text
