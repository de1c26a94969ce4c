#pragma once
// The one assertion the C++ tests share: a failed check is reported and counted, and the run goes on, so one
// run lists every failure; `finish` turns the count into the exit status.
#include <cstdio>

namespace vexhold::testing {

inline int failures = 0;

inline void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

inline int finish(const char* test) {
    if (failures == 0) std::printf("%s: all checks passed\n", test);
    return failures == 0 ? 0 : 1;
}

}  // namespace vexhold::testing
