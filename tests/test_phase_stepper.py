import math

import numpy as np
import pytest

from vexhold_kernel import RustUPDEStepper

from references.phase import TWO_PI, angular_gap, euler_run, order_parameter

THETA16 = [0.37 * i + 0.11 for i in range(16)]


def test_noise_free_run_matches_an_independent_euler_integration():
    stepper = RustUPDEStepper(noise_amplitude=0.0)
    state = stepper.run(THETA16, 500)
    theta, drift = euler_run(THETA16, 500)
    assert angular_gap(state["theta"], theta) < 1e-12
    np.testing.assert_allclose(state["dtheta_dt"], drift, rtol=0, atol=1e-10)
    assert math.isclose(state["r_global"], order_parameter(state["theta"]), abs_tol=1e-15)
    assert list(state) == ["theta", "dtheta_dt", "t", "r_global", "step_count"]


def test_noise_free_runs_repeat_exactly_and_keep_no_phase_state():
    a, b = RustUPDEStepper(noise_amplitude=0.0), RustUPDEStepper(noise_amplitude=0.0)
    first = a.run(THETA16, 50)
    a.run([1.0] * 16, 7)
    assert a.run(THETA16, 50) == first == b.run(THETA16, 50)


def test_noise_moves_phases_around_the_drift_and_differs_between_calls():
    stepper = RustUPDEStepper(dt=0.01, noise_amplitude=1.0)
    drift_only, _ = euler_run(THETA16, 1)
    one, two = stepper.run(THETA16, 1), stepper.run(THETA16, 1)
    assert one["theta"] != two["theta"]  # the generator runs on from call to call
    # One step moves each phase by sqrt(dt) * g off the drift, with |g| < 37.2.
    assert 0 < angular_gap(one["theta"], drift_only) < 0.1 * 37.2
    # The reported velocities hold no noise.
    assert one["dtheta_dt"] == two["dtheta_dt"]


def test_time_and_step_count_after_ten_default_steps():
    state = RustUPDEStepper().run(THETA16, 10)
    assert state["t"] == 0.09999999999999999
    assert state["step_count"] == 10
    assert len(state["dtheta_dt"]) == 16
    assert all(0.0 <= x < TWO_PI for x in state["theta"])


def test_zero_steps_returns_the_input_unchecked():
    state = RustUPDEStepper().run([1.0, float("nan"), 3.0], 0)
    assert state["theta"][0] == 1.0 and math.isnan(state["theta"][1])
    assert state["dtheta_dt"] == [0.0, 0.0, 0.0]
    assert (state["t"], state["step_count"]) == (0.0, 0)


@pytest.mark.parametrize(
    "theta, kwargs, n_steps, message",
    [
        ([0.0] * 15, {}, 1, "theta length mismatch"),
        ([0.0] * 17, {}, 3, "theta length mismatch"),
        ([0.0] * 15 + [math.nan], {}, 1, "input theta contains NaN or Inf"),
        ([0.0] * 15 + [-math.inf], {}, 1, "input theta contains NaN or Inf"),
        # A negative dt makes sqrt(dt) NaN: the first step yields NaN phases, the second refuses them.
        (THETA16, {"dt": -0.01}, 2, "input theta contains NaN or Inf"),
    ],
)
def test_run_refuses_bad_phases(theta, kwargs, n_steps, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        RustUPDEStepper(**kwargs).run(theta, n_steps)


def test_negative_dt_single_step_gives_nan_phases():
    state = RustUPDEStepper(dt=-0.01).run(THETA16, 1)
    assert all(math.isnan(x) for x in state["theta"])


@pytest.mark.parametrize(
    "theta, expected_r",
    [([], 0.0), ([2.5], 1.0), ([0.0, math.pi], 6.123233995736766e-17), ([0.3] * 5, 1.0)],
)
def test_create_state(theta, expected_r):
    state = RustUPDEStepper.create_state(theta)
    assert state == {"theta": theta, "dtheta_dt": [0.0] * len(theta), "t": 0.0, "r_global": pytest.approx(expected_r, abs=1e-16), "step_count": 0}
    assert state["r_global"] <= 1.0


def test_create_state_with_nan_reports_nan_order():
    assert math.isnan(RustUPDEStepper.create_state([0.0, math.nan])["r_global"])


def test_random_state():
    state = RustUPDEStepper.random_state()
    assert len(state["theta"]) == 16 and all(0.0 <= x < TWO_PI for x in state["theta"])
    assert state["dtheta_dt"] == [0.0] * 16 and state["t"] == 0.0 and state["step_count"] == 0
    assert state["r_global"] == RustUPDEStepper.create_state(state["theta"])["r_global"]
    assert RustUPDEStepper.random_state()["theta"] != state["theta"]


def test_signatures():
    assert RustUPDEStepper.__text_signature__ == "(dt=0.01, field_pressure=0.1, noise_amplitude=0.05)"
    assert RustUPDEStepper.__doc__ == "UPDE Kuramoto integrator for 16-layer QVRT phase dynamics."
    assert RustUPDEStepper.run.__text_signature__ == "($self, theta, n_steps)"
    assert RustUPDEStepper.create_state.__text_signature__ == "(theta)"
    assert RustUPDEStepper.random_state.__doc__ == "Create random initial state."
