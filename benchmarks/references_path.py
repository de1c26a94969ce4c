"""Puts the repository's root on the import path, so that a benchmark run as `python benchmarks/<name>.py` imports
the package `references` it shares with the tests: Python puts only the script's own folder there. Import this
module before anything from `references`."""
import pathlib
import sys

ROOT = str(pathlib.Path(__file__).resolve().parent.parent)
if ROOT not in sys.path:
    sys.path.insert(1, ROOT)
