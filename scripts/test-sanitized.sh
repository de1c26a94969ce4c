#!/usr/bin/env bash
# The test suite against a build with AddressSanitizer and UndefinedBehaviorSanitizer, kept apart from the normal
# one (venv .venv-sanitized, build directories build/sanitized*): the C++ tests with leak detection, then the
# whole pytest suite under scripts/run-sanitized.sh; a compiler warning fails the build. Every log is written
# under build/sanitizer-logs and printed at the end, also when a test aborted the process (the expected warnings of
# refused allocations are counted instead); any report fails the run.
# Expects the system libraries (scripts/install-system-deps.sh). Arguments go to pytest.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
venv=.venv-sanitized
logs="$PWD/build/sanitizer-logs"

source scripts/quietly.sh
[ -x "$venv/bin/python" ] || python3 -m venv "$venv"  # an existing venv keeps its interpreter
quietly "$venv/bin/python" -m pip install --upgrade pip
echo "Building and installing the sanitized module with its test extras into $venv"
quietly "$venv/bin/python" -m pip install --config-settings=cmake.define.VEXHOLD_SANITIZE=ON \
  --config-settings=cmake.define.VEXHOLD_WERROR=ON --config-settings=build-dir=build/sanitized \
  --config-settings=install.strip=false ".[test]"
PATH="$PWD/$venv/bin:$PATH"
echo "Building the sanitized C++ tests in build/sanitized-cpp-tests"
quietly cmake -S . -B build/sanitized-cpp-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXHOLD_SANITIZE=ON \
  -DVEXHOLD_WERROR=ON -DVEXHOLD_BUILD_MODULE=OFF -DVEXHOLD_BUILD_CPP_TESTS=ON
quietly cmake --build build/sanitized-cpp-tests

rm -rf "$logs"
mkdir -p "$logs"
# Logs hold reports and warnings; a report fails the run. Tests that ask for an impossible allocation on purpose
# expect MemoryError: the runtime then returns null (allocator_may_return_null) and logs a warning, which is
# counted here instead of printed.
REFUSED_ALLOCATION='^(==[0-9]+==)?WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]+ bytes$'
print_reports() {
  local status=$? log refused=0
  for log in "$logs"/*; do
    [ -e "$log" ] || continue
    refused=$((refused + $(grep -cE "$REFUSED_ALLOCATION" "$log" || true)))
    if grep -qvE "$REFUSED_ALLOCATION" "$log"; then
      echo "===== sanitizer log: ${log#"$PWD"/} ====="
      grep -vE "$REFUSED_ALLOCATION" "$log"
    fi
    if grep -q "^SUMMARY: " "$log" && [ "$status" -eq 0 ]; then status=1; fi
  done
  if [ "$refused" -gt 0 ]; then
    echo "$refused impossible allocations refused, as the tests that ask for them expect (MemoryError)"
  fi
  exit "$status"
}
trap print_reports EXIT

# Stop at the first report of either sanitizer, with a symbolised stack.
source scripts/sanitizer-options.sh
echo "The geometry and text tests' runs on emulated processors without AVX-512, AVX2 or AVX are left out here: the"
echo "emulator cannot host the sanitizers' shadow memory. scripts/test.sh runs them."
ASAN_OPTIONS="detect_leaks=1:log_path=$logs/cpp-tests" UBSAN_OPTIONS="$UBSAN_STOP:log_path=$logs/cpp-tests" \
  ctest --test-dir build/sanitized-cpp-tests --output-on-failure

VEXHOLD_SANITIZER_LOGS="$logs" VEXHOLD_REGEX_PROBE="$PWD/build/sanitized-cpp-tests/tests/cpp/regex_probe" \
  scripts/run-sanitized.sh python -m pytest -q -p no:cacheprovider \
  --hypothesis-profile=sanitized "$@"
