#!/usr/bin/env bash
# The test suite against a build with AddressSanitizer and UndefinedBehaviorSanitizer, kept apart from the normal
# one (venv .venv-sanitized, build directories build/sanitized*): the C++ tests with leak detection, then the
# whole pytest suite under scripts/run-sanitized.sh; a compiler warning fails the build. Every log is written
# under build/sanitizer-logs and printed at the end, also when a test aborted the process; any report fails the run.
# Expects the system libraries (scripts/install-system-deps.sh). Arguments go to pytest.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
venv=.venv-sanitized
logs="$PWD/build/sanitizer-logs"

python3 -m venv "$venv"
"$venv/bin/python" -m pip install -q --upgrade pip
"$venv/bin/python" -m pip install -q --config-settings=cmake.define.VEXHOLD_SANITIZE=ON \
  --config-settings=cmake.define.VEXHOLD_WERROR=ON --config-settings=build-dir=build/sanitized \
  --config-settings=install.strip=false ".[test]"
PATH="$PWD/$venv/bin:$PATH"
cmake -S . -B build/sanitized-cpp-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXHOLD_SANITIZE=ON \
  -DVEXHOLD_WERROR=ON -DVEXHOLD_BUILD_MODULE=OFF -DVEXHOLD_BUILD_CPP_TESTS=ON >/dev/null
cmake --build build/sanitized-cpp-tests

rm -rf "$logs"
mkdir -p "$logs"
# Logs hold reports and warnings (an impossible allocation refused is only a warning); a report fails the run.
print_reports() {
  local status=$? log
  for log in "$logs"/*; do
    [ -e "$log" ] || continue
    echo "===== sanitizer log: ${log#"$PWD"/} ====="
    cat "$log"
    if grep -q "^SUMMARY: " "$log" && [ "$status" -eq 0 ]; then status=1; fi
  done
  exit "$status"
}
trap print_reports EXIT

# Stop at the first report of either sanitizer, with a symbolised stack.
source scripts/sanitizer-options.sh
ASAN_OPTIONS="detect_leaks=1:log_path=$logs/cpp-tests" UBSAN_OPTIONS="$UBSAN_STOP:log_path=$logs/cpp-tests" \
  ctest --test-dir build/sanitized-cpp-tests --output-on-failure

VEXHOLD_SANITIZER_LOGS="$logs" VEXHOLD_REGEX_PROBE="$PWD/build/sanitized-cpp-tests/tests/cpp/regex_probe" \
  scripts/run-sanitized.sh python -m pytest -q -p no:cacheprovider \
  --hypothesis-profile=sanitized "$@"
