#!/usr/bin/env bash
# From a fresh checkout: installs the system libraries, builds and installs the module into .venv, and runs the
# demonstration of coherence scoring and stream oversight.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-system-deps.sh
python3 -m venv .venv
.venv/bin/python -m pip install -q --upgrade pip
.venv/bin/python -m pip install -q .
.venv/bin/python examples/demo.py
