#pragma once
// Keeps the time a scan spends on PCRE2 linear in the text it passes. PCRE2 backtracks, and some patterns backtrack
// without bound on some texts; the linear matcher never does but runs slower. A scan starts on PCRE2 and gives up on
// it as soon as the processor time spent exceeds a budget that grows with the bytes the scan has passed; the linear
// matcher then finishes the scan from where it stands, so the whole costs at most about the budget plus the linear
// matcher's own time.
//
// PCRE2 reports events (each search, each start position a search tries); the governor reads a clock only every
// so many of them, paced so that the events between two readings cost about a fixed slice of time: many cheap
// events share one reading, and an expensive event (one start may scan the rest of the text) gets one to itself.
// So the budget is overrun by at most one pacing interval, however the cost of an event changes.
//
// The time is the calling thread's own processor time, so other work on the machine does not make a scan give
// up. Reading it is a system call, so the cheaper wall clock, which never runs behind it, is read instead for as
// long as it stays within the budget; the processor clock is first read when it does not.
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vexhold::regex::detail {

class Governor {
public:
    // False once the scan, having reached byte `position`, has spent more than its budget.
    bool affordable(std::size_t position) noexcept {
        if (--countdown_ != 0) return true;
        return check(position);
    }

private:
    // Ordinary patterns cost PCRE2 a few nanoseconds per byte, and the linear matcher some tens: a scan that
    // spends more than this has met a pattern that backtracks, and the linear matcher does better from there.
    static constexpr std::uint64_t BASE_NANOSECONDS = 250'000;
    static constexpr std::uint64_t NANOSECONDS_PER_BYTE = 100;
    // The time the events between two clock readings should take: small beside the budget, large beside a
    // reading of the wall clock (some tens of nanoseconds).
    static constexpr std::uint64_t SLICE_NANOSECONDS = 20'000;
    // Cheap events share a reading up to this many; the interval at most doubles from one reading to the next,
    // so a change from cheap to costly events overruns by at most this many events.
    static constexpr std::uint32_t MAX_EVENTS_PER_CHECK = 64;

    static std::uint64_t read(clockid_t clock) noexcept {
        timespec now{};
        clock_gettime(clock, &now);
        return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
    }

    bool check(std::size_t position) noexcept {
        const std::uint64_t wall = read(CLOCK_MONOTONIC);
        if (wall_start_ == 0) {
            // The first event starts the clock; the next is timed alone, as one start may scan the whole text.
            wall_start_ = last_wall_ = wall;
            countdown_ = interval_;
            return true;
        }
        const std::uint64_t per_event = (wall - last_wall_) / interval_ + 1;
        interval_ = static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(SLICE_NANOSECONDS / per_event, 1, std::min(2 * interval_, MAX_EVENTS_PER_CHECK)));
        countdown_ = interval_;
        last_wall_ = wall;

        const std::uint64_t budget = BASE_NANOSECONDS + NANOSECONDS_PER_BYTE * position;
        if (processor_mark_ == 0) {
            if (wall - wall_start_ <= budget) {
                // The processor time spent so far is at most this.
                spent_before_mark_ = wall - wall_start_;
                return true;
            }
            // From here on the processor clock counts; the events since the last reading go uncounted, as the
            // wall clock may have run on while the thread was not running.
            processor_mark_ = read(CLOCK_THREAD_CPUTIME_ID);
            return true;
        }
        return spent_before_mark_ + (read(CLOCK_THREAD_CPUTIME_ID) - processor_mark_) <= budget;
    }

    std::uint32_t countdown_ = 1;
    std::uint32_t interval_ = 1;
    std::uint64_t wall_start_ = 0;  // 0 until the first reading
    std::uint64_t last_wall_ = 0;
    std::uint64_t processor_mark_ = 0;  // 0 until the processor clock is first read
    std::uint64_t spent_before_mark_ = 0;
};

}  // namespace vexhold::regex::detail
