"""The SEC functional, the L16 closure controller and the PGBO engine."""

import math

import numpy as np
import pytest

from vexhold_kernel import RustL16Controller, RustPGBOEngine, RustSECFunctional

from references.phase import OMEGA, TWO_PI, coupling_matrix, sec_terms

NAN, INF = math.nan, math.inf
THETA16 = [0.37 * i + 0.11 for i in range(16)]
SEC_KEYS = ["v", "v_normalised", "r_global", "dv_dt", "coherence_score", "v_coupling", "v_frequency", "v_entropy"]


# ---- SEC functional -----------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "theta, theta_prev, dt",
    [
        (THETA16, None, 0.01),
        (THETA16, [x - 0.01 * w for x, w in zip(THETA16, OMEGA)], 0.01),
        ([0.2 * i for i in range(20)], [0.0] * 18, 0.05),  # coupling on 16, entropy on 20 bins, prefix of 16
        (THETA16[:5], THETA16[:3], 0.1),  # frequency term over the common prefix only
    ],
)
def test_sec_terms_match_numpy(theta, theta_prev, dt):
    result = RustSECFunctional().evaluate(theta, theta_prev, dt)
    assert list(result) == SEC_KEYS
    coupling, frequency, entropy = sec_terms(theta, theta_prev, dt)
    assert result["v_coupling"] == pytest.approx(coupling, rel=1e-12, abs=1e-12)
    assert result["v_frequency"] == pytest.approx(frequency, rel=1e-12, abs=1e-12)
    # The kernel densities are summed per bin and divided once; any grouping agrees to rounding.
    assert result["v_entropy"] == pytest.approx(entropy, rel=1e-9, abs=1e-15)
    v = coupling + frequency + entropy
    normaliser = 2.0 * coupling_matrix().sum()
    assert result["v"] == pytest.approx(v, rel=1e-12)
    assert result["v_normalised"] == pytest.approx(min(v / normaliser, 1.0), rel=1e-12)
    assert result["coherence_score"] == pytest.approx(1.0 - result["v_normalised"], abs=1e-15)
    assert result["r_global"] == pytest.approx(abs(np.exp(1j * np.asarray(theta)).mean()), abs=1e-15)


def test_sec_aligned_phases():
    result = RustSECFunctional().evaluate([1.3] * 16)
    assert result["v_coupling"] == 0.0 and result["v_frequency"] == 0.0
    assert result["v_entropy"] > 0.0
    assert 1.0 - 4e-16 <= result["r_global"] <= 1.0


def test_sec_empty_theta():
    result = RustSECFunctional().evaluate([])
    assert math.isnan(result.pop("r_global"))
    assert result == {"v": 0.0, "v_normalised": 0.0, "dv_dt": 0.0, "coherence_score": 1.0,
                      "v_coupling": 0.0, "v_frequency": 0.0, "v_entropy": 0.0}


@pytest.mark.parametrize("dt", [0.0, -1.0, NAN])
def test_sec_non_positive_dt_is_floored(dt):
    prev = [x - 1e-3 for x in THETA16]
    result = RustSECFunctional().evaluate(THETA16, prev, dt)
    assert result["v_frequency"] == pytest.approx(sec_terms(THETA16, prev, 1e-12)[1], rel=1e-12)
    assert result["v_normalised"] == 1.0 and result["coherence_score"] == 0.0
    assert RustSECFunctional().evaluate(THETA16, THETA16, dt)["v_frequency"] == pytest.approx(
        0.1 * float((OMEGA ** 2).sum()), rel=1e-12)


def test_sec_dv_dt_tracks_the_previous_evaluation():
    sec = RustSECFunctional()
    first = sec.evaluate(THETA16, dt=0.5)
    assert first["dv_dt"] == 0.0
    assert sec.evaluate(THETA16, dt=0.5)["dv_dt"] == 0.0
    aligned = sec.evaluate([0.0] * 16, dt=0.5)
    assert aligned["dv_dt"] == pytest.approx((aligned["v"] - first["v"]) / 0.5, rel=1e-12)


@pytest.mark.parametrize(
    "theta, theta_prev, message",
    [
        ([0.0, NAN], None, "theta contains NaN or Inf"),
        ([0.0, INF], [NAN], "theta contains NaN or Inf"),  # theta is checked first
        ([0.0, 1.0], [0.0, -INF], "theta_prev contains NaN or Inf"),
    ],
)
def test_sec_refuses_non_finite_phases_and_keeps_its_state(theta, theta_prev, message):
    sec = RustSECFunctional()
    before = sec.evaluate(THETA16)
    with pytest.raises(ValueError, match=f"^{message}$"):
        sec.evaluate(theta, theta_prev)
    # The failed call did not replace the previous V.
    assert sec.evaluate(THETA16)["dv_dt"] == 0.0 and before["v"] > 0


def test_sec_update_coupling():
    sec = RustSECFunctional()
    with pytest.raises(ValueError, match=r"^expected 256 elements, got 255$"):
        sec.update_coupling([0.0] * 255)
    assert sec.evaluate(THETA16)["v_coupling"] == pytest.approx(sec_terms(THETA16)[0], rel=1e-12)
    sec.update_coupling([0.0] * 256)  # normaliser floored at 1e-12
    result = sec.evaluate(THETA16)
    assert result["v_coupling"] == 0.0 and result["v_normalised"] == 1.0
    knm = np.full((16, 16), 0.5)
    knm[3, 4] = NAN  # a NaN coupling makes V the normaliser, itself floored because its sum is NaN
    sec.update_coupling(knm.ravel().tolist())
    result = sec.evaluate(THETA16)
    assert math.isnan(result["v_coupling"]) and result["v"] == 1e-12 and result["v_normalised"] == 1.0


def test_sec_critical_coupling():
    sec = RustSECFunctional()
    expected = 2.0 / (math.pi / (OMEGA.std() * math.sqrt(2 * math.pi)))
    assert sec.critical_coupling() == pytest.approx(expected, rel=1e-13)
    assert round(sec.critical_coupling(), 2) == 96.98
    sec.update_coupling([1.0] * 256)
    assert sec.critical_coupling() == pytest.approx(expected, rel=1e-13)


def test_sec_signatures():
    assert RustSECFunctional.evaluate.__text_signature__ == "($self, theta, theta_prev=None, dt=0.01)"
    assert RustSECFunctional.update_coupling.__doc__ == (
        "Update coupling matrix (e.g. when SSGF geometry changes W).\n\n"
        "Accepts a flat 16\u00d716 row-major array (256 elements).")


# ---- L16 closure controller ---------------------------------------------------------------------------------

L16_KEYS = ["lambda7", "lambda8", "lambda10", "nu_star", "gate_open", "refusal", "h_rec", "dh_rec_dt",
            "lyapunov_stable", "avg_plv", "lr_z_scale", "d_theta_scale", "tau_d_scale"]


def l16_step(controller, r_global=1.0, plv=0.7, c7=0.0, c8=0.0, c10=0.0, p_h1=0.9, h_frob=0.0, dt=0.01, theta=()):
    return controller.step(list(theta), r_global, plv, c7, c8, c10, p_h1, h_frob, dt)


def clamp(x, lo, hi):
    return lo if x < lo else hi if x > hi else x


def test_l16_first_step():
    controller = RustL16Controller()
    assert controller.plv_gate_open() is False
    out = l16_step(controller, c7=0.5, c8=-2.0, dt=0.1)
    assert list(out) == L16_KEYS
    assert out == {
        "lambda7": 0.01,  # 0.3 * -0.5 + 0.03 * (0.1 * -0.5) is below the output floor
        "lambda8": clamp(0.3 * 2.0 + 0.03 * (0.1 * 2.0), 0.01, 10.0),
        "lambda10": 0.01,
        "nu_star": 0.01,  # setpoint 0.5 below r_global 1.0
        "gate_open": True, "refusal": False, "h_rec": 0.0, "dh_rec_dt": 0.0, "lyapunov_stable": True,
        "avg_plv": 0.7, "lr_z_scale": 1.0, "d_theta_scale": 1.0, "tau_d_scale": 1.0,
    }
    assert controller.plv_gate_open() is True


@pytest.mark.parametrize("r_global, p_h1", [(0.4, 0.5), (1.7, 0.1), (-0.2, 0.9), (0.8, NAN)])
def test_l16_host_h_rec_ignores_theta_and_h_frob(r_global, p_h1):
    gap = 0.0 if math.isnan(p_h1) else max(0.72 - p_h1, 0.0)
    expected = max(gap + (1.0 - clamp(r_global, 0.0, 1.0)), 0.0)
    out = l16_step(RustL16Controller(), r_global=r_global, p_h1=p_h1, h_frob=50.0, theta=[0.1, 2.0, 4.0])
    assert out["h_rec"] == expected


def rising_then_falling(controller, values, dt=0.01):
    return [l16_step(controller, r_global=1.0 - v, dt=dt) for v in values]


def test_l16_refusal_opens_and_closes_with_the_h_rec_trend():
    controller = RustL16Controller()
    outs = rising_then_falling(controller, [0.5, 0.1, 0.2, 0.3, 0.4, 0.5, 0.45])
    refusals = [o["refusal"] for o in outs]
    assert refusals == [False, False, False, False, False, True, False]
    assert [outs[5][k] for k in ("lr_z_scale", "d_theta_scale", "tau_d_scale")] == [0.5, 0.5, 1.5]
    assert [outs[6][k] for k in ("lr_z_scale", "d_theta_scale", "tau_d_scale")] == [1.0, 1.0, 1.0]
    # Rising h_rec: a positive least-squares slope over the last five values, divided by dt.
    slope = np.polyfit(np.arange(5), [0.1, 0.2, 0.3, 0.4, 0.5], 1)[0]
    assert outs[5]["dh_rec_dt"] == pytest.approx(slope / 0.01, rel=1e-12)
    assert outs[5]["lyapunov_stable"] is False


@pytest.mark.parametrize("window, first_refusal", [(0, 0), (1, 1)])
def test_l16_tiny_refusal_windows_refuse_at_once(window, first_refusal):
    controller = RustL16Controller(h_rec_window=window)
    outs = rising_then_falling(controller, [0.3, 0.2, 0.1, 0.1])
    assert [o["refusal"] for o in outs] == [i >= first_refusal for i in range(4)]
    assert all(o["dh_rec_dt"] == 0.0 for o in outs)  # no slope below a window of 2


@pytest.mark.parametrize("window", [100, 2**64 - 2, 2**64 - 1])
def test_l16_windows_beyond_the_history_never_refuse(window):
    controller = RustL16Controller(h_rec_window=window)
    outs = rising_then_falling(controller, [i / 200 for i in range(130)])
    assert not any(o["refusal"] for o in outs)
    assert outs[-1]["lr_z_scale"] == 1.0
    # The slope then covers the whole (capped) history of 100 values: 1/200 per step.
    assert outs[-1]["dh_rec_dt"] == pytest.approx(0.005 / 0.01, rel=1e-9)


def test_l16_plv_window_zero_keeps_the_gate_shut():
    controller = RustL16Controller(plv_window=0)
    out = l16_step(controller, plv=0.99)
    assert out["gate_open"] is False and math.copysign(1.0, out["avg_plv"]) == -1.0 and out["avg_plv"] == 0.0
    assert controller.plv_gate_open() is False


def test_l16_plv_average_over_its_window():
    controller = RustL16Controller(plv_window=3, plv_threshold=0.5)
    outs = [l16_step(controller, plv=p) for p in (0.9, 0.9, 0.0, 0.0, 0.6)]
    assert [o["gate_open"] for o in outs] == [True, True, True, False, False]
    assert outs[-1]["avg_plv"] == pytest.approx(0.2)


def test_l16_pi_integrals_saturate_and_nan_flows_through():
    controller = RustL16Controller()
    outs = [l16_step(controller, c7=-100.0, dt=1.0) for _ in range(3)]
    # integral clamps at 10: 0.3 * 100 + 0.03 * 10 exceeds the output ceiling.
    assert [o["lambda7"] for o in outs] == [10.0] * 3
    out = l16_step(controller, c8=NAN, r_global=NAN)
    assert math.isnan(out["lambda8"]) and math.isnan(out["nu_star"])
    assert out["lambda7"] == pytest.approx(0.03 * 10.0)  # zero error now; the saturated integral remains
    assert out["h_rec"] == 0.0  # a NaN recovery cost counts as 0


# ---- PGBO engine --------------------------------------------------------------------------------------------

PGBO_KEYS = ["u_mu", "h_munu", "u_norm", "h_trace", "h_frob"]


def pgbo_reference(prev, theta, dt, alpha=0.5, kappa=0.3, u_cap=10.0, a_mu=None, traceless=False, n=16):
    u = np.zeros(n)
    if prev is not None:
        m = min(len(theta), n, len(prev))
        delta = np.mod(np.asarray(theta[:m]) - np.asarray(prev[:m]) + math.pi, TWO_PI) - math.pi
        u[:m] = delta / max(dt, 1e-12)
    if a_mu is not None:
        u = u - alpha * np.asarray(a_mu)
    norm = float(np.sqrt((u * u).sum()))
    if norm > 1e-12:
        s = 1.0 / (norm / u_cap + 1.0)
        u, norm = u * s, norm * s
    h = kappa * np.outer(u, u)
    trace = float(np.trace(h))
    if traceless:
        h[np.diag_indices(n)] -= trace / n
        trace = 0.0
    return u, h, norm, trace, float(np.sqrt((h * h).sum()))


def assert_pgbo_matches(result, expected):
    u, h, norm, trace, frob = expected
    assert list(result) == PGBO_KEYS
    np.testing.assert_allclose(result["u_mu"], u, rtol=1e-12, atol=1e-15)
    np.testing.assert_allclose(result["h_munu"], h.ravel(), rtol=1e-12, atol=1e-15)
    assert result["u_norm"] == pytest.approx(norm, rel=1e-12, abs=1e-15)
    assert result["h_trace"] == pytest.approx(trace, rel=1e-12, abs=1e-12)
    assert result["h_frob"] == pytest.approx(frob, rel=1e-12, abs=1e-15)


def test_pgbo_first_compute_is_zero():
    engine = RustPGBOEngine()
    assert engine.compute(THETA16, 0.1) == {"u_mu": [0.0] * 16, "h_munu": [0.0] * 256, "u_norm": 0.0,
                                             "h_trace": 0.0, "h_frob": 0.0}


def test_pgbo_uniform_step():
    engine = RustPGBOEngine()
    engine.compute([0.1] * 16, 0.1)
    result = engine.compute([0.3] * 16, 0.1)
    assert_pgbo_matches(result, pgbo_reference([0.1] * 16, [0.3] * 16, 0.1))
    assert result["u_mu"][0] == pytest.approx(2.0 / 1.8, rel=1e-14)
    assert result["u_norm"] == pytest.approx(8.0 / 1.8, rel=1e-14)
    assert result["h_trace"] == pytest.approx(16 * 0.3 * (2.0 / 1.8) ** 2, rel=1e-14)
    assert (engine.u_norm, engine.h_frob) == (result["u_norm"], result["h_frob"])


@pytest.mark.parametrize("traceless", [False, True])
def test_pgbo_matches_numpy_with_wraps_and_boundary_potential(traceless):
    rng = np.random.default_rng(5)
    a_mu = rng.normal(size=16).tolist()
    prev = rng.uniform(0, TWO_PI, 16).tolist()
    theta = rng.uniform(0, TWO_PI, 16).tolist()
    engine = RustPGBOEngine(alpha=0.7, kappa=1.3, u_cap=4.0, traceless=traceless)
    engine.set_boundary_potential(a_mu)
    engine.compute(prev, 0.05)
    result = engine.compute(theta, 0.05)
    assert_pgbo_matches(result, pgbo_reference(prev, theta, 0.05, 0.7, 1.3, 4.0, a_mu, traceless))
    if traceless:
        assert result["h_trace"] == 0.0
        assert abs(sum(result["h_munu"][i * 17] for i in range(16))) < 1e-12


def test_pgbo_wraps_the_phase_change():
    engine = RustPGBOEngine(n=1, u_cap=1e300)
    engine.compute([6.2], 1.0)
    assert engine.compute([0.1], 1.0)["u_mu"][0] == pytest.approx(0.1 + TWO_PI - 6.2, rel=1e-12)


@pytest.mark.parametrize("dt", [0.0, -3.0, NAN])
def test_pgbo_non_positive_dt_is_floored_and_capped(dt):
    engine = RustPGBOEngine()
    engine.compute([0.0] * 16, dt)
    result = engine.compute([0.01] * 16, dt)
    assert 9.99999 < result["u_norm"] < 10.0


def test_pgbo_short_and_long_theta():
    engine = RustPGBOEngine(n=4, alpha=0.0, u_cap=1e300)
    engine.compute([0.0] * 4, 1.0)
    first = engine.compute([0.5] * 4, 1.0)["u_mu"]
    # Only the first two entries change; the others keep the velocity of the previous computation.
    second = engine.compute([0.7, 0.8], 1.0)["u_mu"]
    assert second[:2] == pytest.approx([0.2, 0.3], rel=1e-12) and second[2:] == first[2:]
    # The short vector was remembered whole; a longer one contributes its first n phases only.
    third = engine.compute([0.7, 0.9, 5.0, 5.0, 5.0], 1.0)["u_mu"]
    assert third[:2] == pytest.approx([0.0, 0.1], abs=1e-12) and third[2:] == first[2:]


def test_pgbo_boundary_potential_and_reset():
    engine = RustPGBOEngine(n=4, alpha=0.5, u_cap=1e300)
    engine.set_boundary_potential([2.0] * 20)
    engine.set_boundary_potential([4.0])
    result = engine.compute([0.0] * 4, 1.0)
    assert result["u_mu"] == pytest.approx([-2.0, -1.0, -1.0, -1.0], rel=1e-12)
    engine.compute([1.0] * 4, 1.0)
    engine.reset()
    assert (engine.u_norm, engine.h_frob) == (0.0, 0.0)
    assert engine.compute([2.0] * 4, 1.0)["u_mu"] == [0.0] * 4  # no previous phases, no potential


def test_pgbo_empty_engine():
    result = RustPGBOEngine(n=0).compute([1.0], 0.1)
    assert result["u_mu"] == [] and result["h_munu"] == []
    for key in ("u_norm", "h_trace", "h_frob"):
        assert result[key] == 0.0 and math.copysign(1.0, result[key]) == -1.0
    assert math.copysign(1.0, RustPGBOEngine(n=0, traceless=True).compute([], 0.1)["h_trace"]) == 1.0


@pytest.mark.parametrize("n", [2**32, 2**64 - 1])
def test_pgbo_refuses_an_n_whose_field_cannot_exist(n):
    with pytest.raises(ValueError, match=f"^n is too large for an n x n field: {n}$"):
        RustPGBOEngine(n=n)
