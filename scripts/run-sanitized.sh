#!/usr/bin/env bash
# Runs a command under the sanitizer build's runtime: the interpreter of .venv-sanitized with the sanitizer runtime
# preloaded and objects allocated with malloc, so that a wrong reference count shows up as a use after free.
# Reports go to files under $VEXHOLD_SANITIZER_LOGS (default build/sanitizer-logs), one per process.
#   scripts/run-sanitized.sh .venv-sanitized/bin/python fuzz/boundary.py --seconds 600
set -euo pipefail
logs="${VEXHOLD_SANITIZER_LOGS:-$PWD/build/sanitizer-logs}"
mkdir -p "$logs"
# The C++ runtime is preloaded beside the sanitizer's, which must find it already loaded to intercept throws.
export LD_PRELOAD="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libstdc++.so)"
export PYTHONMALLOC=malloc
# The interpreter is not instrumented and keeps objects alive until exit, so leaks are not checked. Tests that
# ask for an impossible allocation on purpose expect a MemoryError, not an abort. Stop at the first report.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:log_path=$logs/python"
source "$(dirname "${BASH_SOURCE[0]}")/sanitizer-options.sh"
export UBSAN_OPTIONS="$UBSAN_STOP:log_path=$logs/python"
exec "$@"
