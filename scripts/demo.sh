#!/usr/bin/env bash
# From a fresh checkout: installs the system libraries, builds and installs the module into .venv, and runs the
# demonstration of coherence scoring and stream oversight. Installs print a line each, and their whole output
# only when they fail.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/quietly.sh
scripts/install-system-deps.sh
[ -x .venv/bin/python ] || python3 -m venv .venv  # an existing venv keeps its interpreter
quietly .venv/bin/python -m pip install --upgrade pip
echo "Building and installing the module into .venv"
quietly .venv/bin/python -m pip install .
echo
.venv/bin/python examples/demo.py
