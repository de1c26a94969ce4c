"""The README's examples give the output it shows."""
import doctest
import pathlib

README = pathlib.Path(__file__).resolve().parents[1] / "README.md"


def test_readme_examples():
    results = doctest.testfile(str(README), module_relative=False, report=True)
    assert results.attempted > 0
    assert results.failed == 0, "README examples differ from the module's output: see the captured doctest report"
