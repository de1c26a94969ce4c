"""The geometry engine's outer steps against the same outer step written with numpy and numpy.linalg.eigh.

At n = 16 (the default frequencies and coupling), 32 and 64 (the frequencies repeated, couplings decaying with
layer distance) both sides run 1000 outer steps from seed 1. The runs are first checked to agree: the Fiedler
value and the spectral gap within 1e-12 at every step, every other entry of every step log within 1e-9
(relative). Each side is timed from a fresh engine, the median of three runs. The numpy side draws its
micro-cycle noise from a list made beforehand, outside its timing, and its linear algebra runs on one thread, as
the module's does (set OPENBLAS_NUM_THREADS to change that). Goals: 5x at n = 16 and at least 1x at n = 64.
"""

import itertools
import math
import os

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

from vexhold_kernel import RustSSGFEngine  # noqa: E402

import references_path  # noqa: F401,E402 - puts the package `references` on the import path
from references.geometry import NumpySSGF, noise_stream  # noqa: E402
from references.phase import layers  # noqa: E402
from timing import median_seconds  # noqa: E402

STEPS = 1000
SEED = 1
RUNS = 3
GOALS = {16: 5.0, 64: 1.0}


def settings(n):
    return {"seed": SEED} if n == 16 else {"seed": SEED, **layers(n)}


def check_agreement(n, ours, theirs):
    for step, (a, b) in enumerate(zip(ours, theirs, strict=True)):
        for key, value in a.items():
            if key in ("fiedler_value", "spectral_gap"):
                assert abs(value - b[key]) <= 1e-12, (n, step, key, value, b[key])
            elif isinstance(value, float):
                assert math.isclose(value, b[key], rel_tol=1e-9, abs_tol=1e-12), (n, step, key, value, b[key])
            else:
                assert value == b[key], (n, step, key, value, b[key])


def main():
    print(f"{'n':>3} {'module s':>9} {'numpy s':>9} {'ratio':>7}  goal")
    for n in (16, 32, 64):
        ours, theirs = [], []
        module_seconds = median_seconds(lambda: ours.append(RustSSGFEngine(**settings(n)).run(STEPS)), RUNS)

        draws = list(itertools.islice(noise_stream(SEED), n * 10 * STEPS))

        def numpy_run():
            peer = NumpySSGF(noise=iter(draws), **settings(n))
            theirs.append([peer.outer_step() for _ in range(STEPS)])

        numpy_seconds = median_seconds(numpy_run, RUNS)
        check_agreement(n, ours[0], theirs[0])
        ratio = numpy_seconds / module_seconds
        goal = GOALS.get(n)
        verdict = "" if goal is None else f"{goal:g}x {'ok' if ratio >= goal else 'MISSED'}"
        print(f"{n:>3} {module_seconds:9.3f} {numpy_seconds:9.3f} {ratio:6.1f}x  {verdict}")
    print("agreement checked at every step (spectrum within 1e-12, step logs within 1e-9)")


if __name__ == "__main__":
    main()
