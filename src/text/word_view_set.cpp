#include "word_view_set.hpp"

#include <algorithm>
#include <cstring>

namespace vexhold::text {
namespace {

std::uint64_t load(const char* bytes, std::size_t count) noexcept {
    std::uint64_t v = 0;
    std::memcpy(&v, bytes, count);
    return v;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t block) noexcept {
    // The shift after the multiply brings the well-mixed high bits down to the low bits that pick the slot.
    h = (h ^ block) * 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 31);
}

}  // namespace

WordViewSet::Key WordViewSet::key_of(std::string_view word) noexcept {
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

std::size_t WordViewSet::find_slot(std::string_view word, const Key& key) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = key.hash & mask;; slot = (slot + 1) & mask) {
        const Slot& s = slots_[slot];
        if (s.member == 0) return slot;
        // Up to eight bytes the head is the whole word; only longer words are compared in their texts.
        if (s.key.hash == key.hash && s.key.head == key.head && s.size == word.size() &&
            (word.size() <= 8 || std::memcmp(members_[s.member - 1].data() + 8, word.data() + 8, word.size() - 8) == 0)) {
            return slot;
        }
    }
}

bool WordViewSet::contains(std::string_view word) const noexcept {
    if (members_.empty()) return false;
    return slots_[find_slot(word, key_of(word))].member != 0;
}

void WordViewSet::clear() noexcept {
    constexpr std::size_t kept_slots = 1024;
    members_.clear();
    if (slots_.size() > kept_slots) {
        slots_.clear();
        slots_.shrink_to_fit();
    } else {
        std::fill(slots_.begin(), slots_.end(), Slot{});
    }
}

void WordViewSet::reserve(std::size_t count) {
    members_.reserve(count);
    std::size_t slot_count = slots_.empty() ? 16 : slots_.size();
    while (slot_count < 2 * count) slot_count *= 2;
    if (slot_count > slots_.size()) rehash(slot_count);
}

void WordViewSet::grow() { rehash(slots_.empty() ? 16 : 2 * slots_.size()); }

void WordViewSet::rehash(std::size_t slot_count) {
    std::vector<Slot> old(slot_count);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.member == 0) continue;
        std::size_t slot = s.key.hash & mask;
        while (slots_[slot].member != 0) slot = (slot + 1) & mask;
        slots_[slot] = s;
    }
}

}  // namespace vexhold::text
