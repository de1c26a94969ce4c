"""What the tests and the benchmarks compare the module against: independent numpy and plain-Python versions of
its computations, the dialect's own regex engine asked as the module is asked, a client of the C++ regex probe, and
the helpers those comparisons need (byte offsets, bit-exact floats, generated patterns).

The tests import it through the `pythonpath` of pytest's settings in pyproject.toml, the benchmarks through
benchmarks/references_path.py.
"""
