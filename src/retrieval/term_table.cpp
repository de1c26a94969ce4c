/*
 * Interns distinct terms under dense ids. Their bytes are packed end to end in one string, with
 * each id's end offset kept, and an open-addressed, linearly probed slot array maps a hash to an
 * id.
 */
#include "term_table.hpp"

#include <functional>
#include <limits>
#include <stdexcept>

namespace vexhold::retrieval {

std::uint32_t TermTable::hash(std::string_view term) noexcept {
    const std::uint64_t h = std::hash<std::string_view>{}(term);
    // Folds the upper 32 bits into the lower, so they still affect the stored hash.
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::string_view TermTable::term(std::uint32_t id) const noexcept {
    // Each term starts where the previous one ends: ends {3, 7} give id 1 the bytes [3, 7).
    const std::size_t start = id == 0 ? 0 : ends_[id - 1];
    return std::string_view(bytes_).substr(start, ends_[id] - start);
}

std::uint32_t TermTable::find(std::string_view term, std::uint32_t hash) const noexcept {
    if (slots_.empty()) return ABSENT;
    // Growth keeps at most half the slots full, so a probe always meets an empty slot and the loop
    // ends.
    for (std::size_t i = home(hash);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[i];
        if (slot.id == ABSENT) return ABSENT;
        if (slot.hash == hash && this->term(slot.id) == term) return slot.id;
    }
}

std::pair<std::uint32_t, bool> TermTable::intern(std::string_view term, std::uint32_t hash) {
    if (const std::uint32_t id = find(term, hash); id != ABSENT) return {id, false};
    if (size() >= std::numeric_limits<std::uint32_t>::max() - 1) throw std::length_error("too many distinct terms");
    if (2 * (size() + 1) > slots_.size()) grow();
    ends_.push_back(bytes_.size() + term.size());
    try {
        bytes_.append(term);
    } catch (...) {
        // Drops the offset again, so ends_ keeps one entry per stored term.
        ends_.pop_back();
        throw;
    }
    const auto id = static_cast<std::uint32_t>(ends_.size() - 1);
    std::size_t i = home(hash);
    while (slots_[i].id != ABSENT) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {hash, id};
    return {id, true};
}

void TermTable::grow() {
    std::vector<Slot> larger(slots_.empty() ? 16 : 2 * slots_.size(), Slot{0, ABSENT});
    const std::size_t mask = larger.size() - 1;
    for (const Slot& slot : slots_) {
        if (slot.id == ABSENT) continue;
        std::size_t i = slot.hash & mask;
        while (larger[i].id != ABSENT) i = (i + 1) & mask;
        larger[i] = slot;
    }
    slots_.swap(larger);
}

}  // namespace vexhold::retrieval
