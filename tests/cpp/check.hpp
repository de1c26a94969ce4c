#pragma once
// The one assertion the C++ tests share: a failed check is reported with its place and counted, and the run goes
// on, so one run lists every failure; `finish` turns the count into the exit status.
#include <cstdio>
#include <source_location>
#include <string_view>

namespace vexhold::testing {

inline int failures = 0;

inline void check(bool condition, std::string_view what,
                  std::source_location where = std::source_location::current()) {
    if (!condition) {
        std::fprintf(stderr, "FAILED %s:%u: %.*s\n", where.file_name(), static_cast<unsigned>(where.line()),
                     static_cast<int>(what.size()), what.data());
        ++failures;
    }
}

inline int finish(const char* test) {
    if (failures == 0) std::printf("%s: all checks passed\n", test);
    else std::fprintf(stderr, "%s: %d check(s) failed\n", test, failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace vexhold::testing
