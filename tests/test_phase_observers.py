"""The TCBO boundary observer and the TCBO PI controller."""

import math

import numpy as np
import pytest

from vexhold_kernel import RustTCBOController, RustTCBOObserver

from references.phase import tcbo_p_h1

NAN = math.nan


def frames(count, n=16, seed=3, scale=1.0):
    rng = np.random.default_rng(seed)
    return (rng.uniform(0, 2 * math.pi, (count, n)) * scale).tolist()


# ---- observer ----------------------------------------------------------------------------------------------


def test_observer_needs_window_plus_two_frames():
    observer = RustTCBOObserver()
    stream = frames(52)
    for frame in stream[:51]:
        assert observer.push_and_compute(frame, True) == 0.0
    assert observer.is_conscious is False
    p = observer.push_and_compute(stream[51], False)
    assert p == pytest.approx(tcbo_p_h1(stream), rel=1e-12)
    assert p > 0.72 and observer.is_conscious is True and observer.p_h1 == p


@pytest.mark.parametrize(
    "n, window, beta, shapes",
    [
        (16, 50, 8.0, [16]),
        (4, 10, 2.0, [16]),  # only the first n oscillators are read
        (16, 10, 8.0, [16, 9, 3]),  # short frames read 0.0 for the missing oscillators
        (2**64 - 1, 6, 1.0, [5]),  # a huge n reads zeros beyond the frames and allocates nothing for them
    ],
)
def test_observer_matches_numpy(n, window, beta, shapes):
    observer = RustTCBOObserver(n=n, beta=beta, window_size=window)
    stream = [f[: shapes[i % len(shapes)]] for i, f in enumerate(frames(window + 20, scale=0.05))]
    for frame in stream:
        observer.push(frame)
    assert observer.compute() == pytest.approx(tcbo_p_h1(stream, n=min(n, 16), beta=beta, window=window), rel=1e-12)


def test_observer_identical_frames_give_one_half():
    observer = RustTCBOObserver()
    for _ in range(52):
        observer.push([0.4] * 16)
    assert observer.compute() == 0.5 and observer.is_conscious is False


@pytest.mark.parametrize("beta, expected", [(0.0, 0.5), (1e6, 1.0)])
def test_observer_logistic_extremes(beta, expected):
    observer = RustTCBOObserver(beta=beta, window_size=5)
    for frame in frames(7, scale=100.0):
        observer.push(frame)
    assert observer.compute() == expected


def test_observer_nan_phases_give_one_half():
    observer = RustTCBOObserver(window_size=3)
    for frame in frames(5):
        observer.push(frame[:-1] + [NAN])
    assert observer.compute() == 0.5


@pytest.mark.parametrize("window", [0, 2**64 - 1, 2**64 - 3])
def test_observer_windows_that_never_compute(window):
    # Sizes derived from the window saturate instead of wrapping, so no computation ever has enough frames.
    observer = RustTCBOObserver(window_size=window)
    for frame in frames(80):
        assert observer.push_and_compute(frame, True) == 0.0
    assert observer.is_conscious is False


def test_observer_keeps_window_plus_twelve_frames():
    stream = frames(70, scale=0.05)
    observer = RustTCBOObserver()
    for frame in stream:
        observer.push(frame)
    # Only the last 62 frames remain: the newest 52 decide, so old frames (here garbage) drop out.
    p = observer.compute()
    assert p == pytest.approx(tcbo_p_h1(stream), rel=1e-12)
    small = RustTCBOObserver(window_size=2)
    for frame in [[9.0] * 16] * 3 + [[0.0] * 16] * 14:
        small.push(frame)
    assert small.compute() == 0.5  # the three outliers fell out of the 14 kept frames


def test_observer_reset():
    observer = RustTCBOObserver(window_size=3)
    for frame in frames(5):
        observer.push(frame)
    assert observer.compute() > 0.5
    observer.reset()
    assert observer.p_h1 == 0.0 and observer.is_conscious is False
    observer.push([1.0] * 16)
    assert observer.compute() == 0.0  # the frames went too


def test_observer_signatures():
    assert RustTCBOObserver.__text_signature__ == "(n=16, tau_h1=0.72, beta=8.0, window_size=50)"
    assert RustTCBOObserver.push_and_compute.__text_signature__ == "($self, theta, force)"
    assert RustTCBOObserver.compute.__doc__ == "Force computation of p_h1."


# ---- controller --------------------------------------------------------------------------------------------


def test_controller_step_from_defaults():
    controller = RustTCBOController()
    e = 0.72 - 0.5
    integral = 0.1 * e
    assert controller.step(0.5, 1.0, 0.1) == 1.0 + (e * 0.8 + integral * 0.2)
    # Above the threshold the error is 0 and only the stored integral acts.
    assert controller.step(0.9, 1.0, 0.1) == 1.0 + (0.0 + integral * 0.2)


def test_controller_saturates_at_its_bounds():
    controller = RustTCBOController(kappa_max=3.0)
    kappas = [controller.step(0.0, 2.0, 1.0) for _ in range(20)]
    assert kappas[-1] == 3.0
    # The integral stopped at 5: with zero error, kappa = current + 0.2 * 5.
    assert controller.step(1.0, 0.5, 1.0) == 0.5 + 0.2 * 5.0
    assert RustTCBOController().step(0.9, -1.0, 0.1) == 0.0


def test_controller_gate():
    controller = RustTCBOController()
    assert controller.is_gate_open() is False
    assert controller.is_gate_open(0.72) is False
    assert controller.is_gate_open(0.7200001) is True
    controller.step(0.8, 1.0, 0.1)
    assert controller.is_gate_open() is True and controller.is_gate_open(None) is True
    controller.reset()
    assert controller.is_gate_open() is False


def test_controller_records_nan_kappa():
    assert math.isnan(RustTCBOController().step(0.5, NAN, 0.1))


@pytest.mark.parametrize("kappa_max, shown", [(-1.0, "-1"), (NAN, "NaN")])
def test_controller_invalid_kappa_max_fails_without_changing_anything(kappa_max, shown, panic_exception):
    broken = RustTCBOController(kappa_max=kappa_max)
    with pytest.raises(panic_exception, match=f"kappa_max must be a number >= 0 .*, got {shown}$"):
        broken.step(0.0, 1.0, 1.0)
    assert broken.is_gate_open() is False  # nothing was recorded


def test_controller_reset_clears_the_integral():
    controller = RustTCBOController()
    for _ in range(150):
        controller.step(0.0, 0.0, 1.0)
    controller.reset()
    assert controller.step(0.9, 0.0, 1.0) == 0.0
