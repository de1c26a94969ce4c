#pragma once
// Keeps a scan on PCRE2 linear in its text. PCRE2 backtracks, and some patterns backtrack without bound on some
// texts; the linear matcher never does but runs slower. A scan starts on PCRE2 and gives up on it as soon as the
// processor time spent exceeds a budget that grows with the bytes the scan has passed; the linear matcher then
// finishes the scan from where it stands, so the whole costs at most the budget plus the linear matcher's own time.
// The time is the calling thread's own processor time, so other work on the machine does not make a scan give
// up; it is read only when the cheaper wall clock, which never runs behind it, says the budget may be spent.
#include <time.h>

#include <cstddef>
#include <cstdint>

namespace vexhold::regex::detail {

class Governor {
public:
    explicit Governor(std::size_t origin) noexcept : origin_(origin), wall_start_(read(CLOCK_MONOTONIC)) {}

    // Called before each PCRE2 search and at each start position a search tries (the work of one start is bounded
    // by PCRE2's match limit); looks at the clock every so many calls. False once the scan, having reached byte
    // `position`, has spent more than its budget.
    bool affordable(std::size_t position) noexcept {
        if (++events_ % EVENTS_PER_CHECK != 0) return true;
        // The processor clock costs a system call: a scan too short to reach the first check never reads it, and
        // the few events before that check go uncounted on it.
        if (events_ == EVENTS_PER_CHECK) processor_start_ = read(CLOCK_THREAD_CPUTIME_ID);
        const std::uint64_t passed = position > origin_ ? position - origin_ : 0;
        const std::uint64_t budget = BASE_NANOSECONDS + NANOSECONDS_PER_BYTE * passed;
        return read(CLOCK_MONOTONIC) - wall_start_ <= budget || read(CLOCK_THREAD_CPUTIME_ID) - processor_start_ <= budget;
    }

private:
    // Ordinary patterns cost PCRE2 a few nanoseconds per byte, and the linear matcher some tens: a scan that
    // spends more than this has met a pattern that backtracks, and the linear matcher does better from there.
    static constexpr std::uint64_t BASE_NANOSECONDS = 2'000'000;
    static constexpr std::uint64_t NANOSECONDS_PER_BYTE = 100;
    static constexpr std::uint32_t EVENTS_PER_CHECK = 64;

    static std::uint64_t read(clockid_t clock) noexcept {
        timespec now{};
        clock_gettime(clock, &now);
        return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
    }

    std::size_t origin_;
    std::uint64_t wall_start_;
    std::uint64_t processor_start_ = 0;
    std::uint32_t events_ = 0;
};

}  // namespace vexhold::regex::detail
