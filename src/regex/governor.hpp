#pragma once
// Keeps a scan on PCRE2 linear in its text. PCRE2 backtracks, and some patterns backtrack without bound on some
// texts; the linear matcher never does but runs slower. A scan starts on PCRE2 and gives up on it as soon as the
// time spent exceeds a budget that grows with the bytes the scan has passed; the linear matcher then finishes the
// scan from where it stands, so the whole costs at most the budget plus the linear matcher's own time.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vexhold::regex::detail {

class Governor {
public:
    explicit Governor(std::size_t origin) noexcept : origin_(origin), started_(Clock::now()) {}

    // Whether the time spent so far is within the budget of a scan that has reached byte `position`.
    bool within_budget(std::size_t position) const noexcept {
        const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started_).count();
        const std::size_t passed = position > origin_ ? position - origin_ : 0;
        return static_cast<std::uint64_t>(spent) <= BASE_NANOSECONDS + NANOSECONDS_PER_BYTE * passed;
    }

    // Called at every start position PCRE2 tries; reads the clock only every so many starts.
    bool at_start(std::size_t position) noexcept {
        if (++starts_ % STARTS_PER_CHECK != 0) return true;
        return within_budget(position);
    }

private:
    using Clock = std::chrono::steady_clock;
    // Ordinary patterns cost PCRE2 a few nanoseconds per byte, and the linear matcher some tens: a scan that
    // spends more than this has met a pattern that backtracks, and the linear matcher does better from there.
    static constexpr std::uint64_t BASE_NANOSECONDS = 2'000'000;
    static constexpr std::uint64_t NANOSECONDS_PER_BYTE = 100;
    static constexpr std::uint32_t STARTS_PER_CHECK = 64;

    std::size_t origin_;
    Clock::time_point started_;
    std::uint32_t starts_ = 0;
};

}  // namespace vexhold::regex::detail
