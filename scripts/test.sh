#!/usr/bin/env bash
# From a fresh checkout: installs the system libraries, builds and installs the module with its test extras
# into .venv, then runs the C++ tests of internals the module does not expose and the Python test suite.
# Installs and builds print a line each, and their whole output only when they fail.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/quietly.sh
scripts/install-system-deps.sh --test
[ -x .venv/bin/python ] || python3 -m venv .venv  # an existing venv keeps its interpreter
quietly .venv/bin/python -m pip install --upgrade pip
# Both builds treat warnings as errors: a warning fails the tests.
echo "Building and installing the module with its test extras into .venv"
quietly .venv/bin/python -m pip install --config-settings=cmake.define.VEXHOLD_WERROR=ON ".[test]"
PATH="$PWD/.venv/bin:$PATH"
echo "Building the C++ tests in build/cpp-tests"
quietly cmake -S . -B build/cpp-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXHOLD_WERROR=ON \
  -DVEXHOLD_BUILD_MODULE=OFF -DVEXHOLD_BUILD_CPP_TESTS=ON
quietly cmake --build build/cpp-tests -j2
ctest --test-dir build/cpp-tests --output-on-failure
python -m pytest -q "$@"
