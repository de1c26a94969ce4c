#pragma once
// The running size of an automaton as the dialect's engine counts it against its limit while building: every state
// is one 32-byte record, and byte-class states and choice states hold lists on the heap besides. The engine checks
// after each state and each growth of a list, so the first time the total passes the limit is where it refuses.
#include <cstddef>
#include <cstdint>

namespace vexhold::regex::detail {

inline constexpr std::uint64_t STATE_BYTES = 32;
inline constexpr std::uint64_t TRANSITION_BYTES = 8;   // each byte range of a byte-class state
inline constexpr std::uint64_t ALTERNATIVE_BYTES = 4;  // each alternative of a choice state

// Thrown once the total passes the limit: nothing built after that point can change the answer.
struct LimitPassed {};

class AutomatonTally {
public:
    explicit AutomatonTally(std::size_t limit) : limit_(limit) {}

    // Far beyond the limit every total is the same refusal; saturating keeps a count times a size from wrapping.
    void add(std::uint64_t states, std::uint64_t heap) {
        states_ = saturated(states_ + saturated(states));
        heap_ = saturated(heap_ + saturated(heap));
        if (bytes() > limit_) throw LimitPassed{};
    }

    // Adds one state and returns its number: states are numbered in the order the engine adds them.
    std::uint32_t add_state(std::uint64_t heap = 0) {
        auto id = static_cast<std::uint32_t>(states_);
        add(1, heap);
        return id;
    }

    std::uint64_t bytes() const { return states_ * STATE_BYTES + heap_; }

private:
    static constexpr std::uint64_t CAP = std::uint64_t{1} << 40;
    static std::uint64_t saturated(std::uint64_t n) { return n < CAP ? n : CAP; }

    std::size_t limit_;
    std::uint64_t states_ = 0, heap_ = 0;
};

}  // namespace vexhold::regex::detail
