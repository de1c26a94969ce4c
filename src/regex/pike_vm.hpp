#pragma once
// The linear-time matcher: a simulation of the automaton with threads kept in priority order (a Pike VM). Each
// text position visits every state at most once, so a search costs at most (characters × states) steps whatever
// the pattern and the text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "nfa.hpp"

namespace vexhold::regex::detail {

// The threads alive at one position: the states reached there, each once, and among them those that consume a
// character or match, in priority order, each with its capture slots.
class ThreadList {
public:
    void resize(std::size_t states, std::size_t slots_per_thread);
    void clear() noexcept {
        reached_ = 0;
        threads_.clear();
    }
    bool empty() const noexcept { return threads_.empty(); }
    const std::vector<std::uint32_t>& threads() const noexcept { return threads_; }
    // Marks a state reached; false when it was reached already.
    bool reach(std::uint32_t id) noexcept {
        std::uint32_t k = sparse_[id];
        if (k < reached_ && dense_[k] == id) return false;
        sparse_[id] = static_cast<std::uint32_t>(reached_);
        dense_[reached_++] = id;
        return true;
    }
    // A reached state that consumes or matches; returns where its slots go.
    std::size_t* add_thread(std::uint32_t id) {
        threads_.push_back(id);
        return slots(id);
    }
    std::size_t* slots(std::uint32_t id) noexcept { return slots_.data() + id * slots_per_thread_; }

private:
    std::vector<std::uint32_t> dense_, sparse_;
    std::size_t reached_ = 0;
    std::vector<std::uint32_t> threads_;
    std::vector<std::size_t> slots_;
    std::size_t slots_per_thread_ = 0;
};

// Room a search works in, kept by its caller so that a run of searches allocates once.
struct PikeScratch {
    ThreadList current, following;
    struct Frame {
        std::uint32_t state;
        std::uint32_t restore_slot;  // a slot to restore to `value`, or none: explore `state`
        std::size_t value;
    };
    std::vector<Frame> stack;
    std::vector<std::size_t> slots;
};

// Finds the leftmost-first match that starts at or after byte `start` of `text` (valid UTF-8; the text before
// `start` is seen by assertions). `slots` receives the first slots.size() capture slots (start and end of group 0
// first), npos for a group that did not take part. False when there is no match.
bool pike_search(const Nfa& nfa, std::string_view text, std::size_t start, std::span<std::size_t> slots,
                 PikeScratch& scratch);

}  // namespace vexhold::regex::detail
