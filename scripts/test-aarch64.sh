#!/usr/bin/env bash
# The cross build for 64-bit ARM Linux (toolchain cmake/aarch64-linux-gnu.cmake, build directory build/aarch64):
# installs the cross compiler, the emulator and the arm64 builds of the system libraries, builds the module and
# the C++ tests with warnings as errors, checks that every compilation keeps multiply-adds unfused, that the
# module exports its init function alone and that it loads in an arm64 interpreter, then runs the C++ tests
# under emulation. They hold the generator's sequence, the Jacobi bits, the range-proof vectors and the regex
# and word-scanner answers to the values that x86-64 gives. Build tools (cmake, ninja) come from .venv-aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
build=build/aarch64
venv=.venv-aarch64

source scripts/quietly.sh
scripts/install-system-deps.sh --aarch64
[ -x "$venv/bin/python" ] || python3 -m venv "$venv"  # an existing venv keeps its interpreter
quietly "$venv/bin/python" -m pip install --upgrade pip
quietly "$venv/bin/python" -m pip install "cmake>=3.26" ninja
PATH="$PWD/$venv/bin:$PATH"

# The arm64 Python headers, whose directory the target's python3-config names first.
read -r python_include _ < <(aarch64-linux-gnu-python3-config --includes)
echo "Cross-building the module and the C++ tests in $build"
quietly cmake -S . -B "$build" -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVEXHOLD_WERROR=ON -DVEXHOLD_BUILD_CPP_TESTS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DPython_INCLUDE_DIR="${python_include#-I}" -DPython_SOSABI=abi3
quietly cmake --build "$build"

python3 - "$build/compile_commands.json" <<'PY'
import json, sys
unfused = [c["file"] for c in json.load(open(sys.argv[1])) if "-ffp-contract=off" not in c["command"].split()]
if unfused:
    sys.exit("compiled without -ffp-contract=off:\n  " + "\n  ".join(unfused))
PY
module="$build/src/ffi/vexhold_kernel.abi3.so"
exports="$(nm -D --defined-only "$module" | awk '{print $NF}')"
if [ "$exports" != "PyInit_vexhold_kernel" ]; then
  printf 'the module exports more than PyInit_vexhold_kernel:\n%s\n' "$exports" >&2
  exit 1
fi

# The module loads on the target (every symbol it needs resolved, its registration check passed) and answers,
# in an arm64 interpreter made of Python's own entry point and the arm64 libpython.
printf '#include <Python.h>\nint main(int argc, char** argv) { return Py_BytesMain(argc, argv); }\n' |
  aarch64-linux-gnu-gcc -x c - $(aarch64-linux-gnu-python3-config --includes) \
    $(aarch64-linux-gnu-python3-config --embed --ldflags) -o "$build/python3"
PYTHONPATH="${module%/*}" qemu-aarch64 "$build/python3" -c '
import platform, vexhold_kernel as vk
assert platform.machine() == "aarch64", platform.machine()
assert vk.rust_mean(values=[1.0, 2.0, 4.0]) == 7 / 3
'

ctest --test-dir "$build" --output-on-failure
