#pragma once
// Keeps a scan on PCRE2 linear in its text. PCRE2 backtracks, and some patterns backtrack without bound on some
// texts; the linear matcher never does but runs slower. A scan starts on PCRE2 and gives up on it as soon as the
// processor time spent exceeds a budget that grows with the bytes the scan has passed; the linear matcher then
// finishes the scan from where it stands, so the whole costs at most the budget plus the linear matcher's own time.
// The time is the calling thread's own processor time, so other work on the machine does not make a scan give
// up. Reading it is a system call, so the cheaper wall clock, which never runs behind it, is read instead for as
// long as it stays within the budget; the processor clock is first read when it does not.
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
        const std::uint64_t passed = position > origin_ ? position - origin_ : 0;
        const std::uint64_t budget = BASE_NANOSECONDS + NANOSECONDS_PER_BYTE * passed;
        const std::uint64_t wall = read(CLOCK_MONOTONIC) - wall_start_;
        if (wall <= budget) {
            // The processor time spent so far is at most this.
            if (processor_mark_ == 0) spent_before_mark_ = wall;
            return true;
        }
        const std::uint64_t processor = read(CLOCK_THREAD_CPUTIME_ID);
        if (processor_mark_ == 0) {
            // From here on the processor clock counts; the events since the last check go uncounted.
            processor_mark_ = processor;
            return true;
        }
        return spent_before_mark_ + (processor - processor_mark_) <= budget;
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
    std::uint64_t processor_mark_ = 0;  // 0 until the processor clock is first read
    std::uint64_t spent_before_mark_ = 0;
    std::uint32_t events_ = 0;
};

}  // namespace vexhold::regex::detail
