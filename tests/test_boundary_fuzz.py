"""Every name in __all__ against generated junk, for a few seconds: fuzz/boundary.py with a fixed run of seeds.

A failure lists each finding with the command that replays it; `.venv/bin/python fuzz/boundary.py --seconds 600`
runs the same fuzzing for as long as asked."""
import subprocess
import sys
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[1] / "fuzz" / "boundary.py"


def test_every_callable_takes_junk_without_crash_hang_or_stray_exception():
    run = subprocess.run([sys.executable, str(SCRIPT), "--cases", "4000", "--timeout", "60"],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
