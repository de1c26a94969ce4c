#pragma once
// Interned terms: each distinct term gets the next id, from 0, and keeps it. The terms' bytes lie end to end in
// one buffer and the table holds only (hash, id) pairs, so a lookup touches about one cache line besides the
// term itself, and a term costs its bytes plus about 24 bytes however many there are.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexhold::retrieval {

class TermTable {
public:
    static constexpr std::uint32_t ABSENT = UINT32_MAX;

    static std::uint32_t hash(std::string_view term) noexcept;

    // `hash` must be `hash(term)`; callers that look a term up in several tables compute it once.
    std::uint32_t find(std::string_view term, std::uint32_t hash) const noexcept;
    // The term's id and whether it was added now. On failure (out of memory) the table is unchanged.
    std::pair<std::uint32_t, bool> intern(std::string_view term, std::uint32_t hash);

    std::string_view term(std::uint32_t id) const noexcept;
    std::size_t size() const noexcept { return ends_.size(); }

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t id;  // `ABSENT` when the slot is free
    };
    std::size_t home(std::uint32_t hash) const noexcept { return hash & (slots_.size() - 1); }
    void grow();

    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::string bytes_;
    std::vector<std::size_t> ends_;  // term i is bytes_[ends_[i - 1], ends_[i])
};

}  // namespace vexhold::retrieval
