"""The geometry engine: its outer step against an independent numpy version, construction and edge cases."""

import math

import pytest

from vexhold_kernel import RustSSGFEngine

from references.geometry import KEYS, NumpySSGF
from references.phase import layers

NAN = math.nan
FALLBACK_SEED = 0xDEADBEEFCAFEBABE
AUDIO_KEYS = ["r_global", "entrainment_intensity", "beat_hz", "pulse_hz", "spatial_angle_deg", "brainwave_band",
              "fiedler_stability", "spectral_gap", "geometry_density", "l16_gate_open", "l16_refusal", "tcbo_p_h1",
              "tcbo_gate_open", "pgbo_u_norm", "pgbo_h_frob", "theurgic_mode", "healing_acceleration"]


def assert_same_record(ours, peer, rel=1e-9):
    assert list(ours) == list(peer)
    for key, value in ours.items():
        if isinstance(value, (bool, int, str)):
            assert value == peer[key], key
        else:
            assert value == pytest.approx(peer[key], rel=rel, abs=1e-12, nan_ok=True), key


# ---- the outer step against numpy ---------------------------------------------------------------------------


@pytest.mark.parametrize(
    "settings, p_h1",
    [
        ({}, None),
        ({"pgbo_enabled": False}, None),
        ({"noise_amp": 0.0, "seed": 7}, None),
        ({"n_micro": 0, "lr_z": 5.0}, None),  # phases stand still; h_rec rises and the controller refuses
        ({"n_micro": 50}, None),  # the PLV gate opens and the controller refuses now and then
        ({"lr_z": 0.0}, 0.8),  # the boundary gate is open and c_tcbo vanishes
        ({"seed": 2**64 - 1}, 0.3),  # the noise generator's seed wraps to 0
        ({"seed": 0, **layers(9)}, None),  # the smallest graph with an anchor row
        ({**layers(5), "lr_z": 1e6}, None),  # the first step drives every weight to 0
        (layers(3), NAN),
        (layers(1), 0.9),
        (layers(0), None),
    ],
)
def test_outer_steps_match_numpy(settings, p_h1):
    ours, peer = RustSSGFEngine(**settings), NumpySSGF(**settings)
    assert_same_record(ours.audio_mapping(), peer.audio_mapping())
    if p_h1 is not None:
        ours.set_tcbo_p_h1(p_h1)
        peer.p_h1 = p_h1
    for log in ours.run(60):
        assert_same_record(log, peer.outer_step())
    assert_same_record(ours.audio_mapping(), peer.audio_mapping())
    assert ours.r_global() == ours.audio_mapping()["r_global"]


def test_record_keys_in_order():
    engine = RustSSGFEngine()
    assert list(engine.outer_step()) == KEYS
    assert list(engine.audio_mapping()) == AUDIO_KEYS


# ---- construction ---------------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "settings, error, message",
    [
        ({"n": 8}, ValueError, "omega length 16 != n=8"),
        ({"n": 8, "omega": [1.0] * 8}, ValueError, "k length 256 != n*n=64"),
        ({"n": 4, "omega": [1.0] * 3, "k": [0.0] * 9}, ValueError, "omega length 3 != n=4"),
        ({"n": 2**33, "omega": [], "k": []}, ValueError, "omega length 0 != n=8589934592"),
        ({"n": -1}, OverflowError, None),
        ({"seed": 2**64}, OverflowError, None),
        ({"pgbo_enabled": 1}, TypeError, None),
    ],
)
def test_construction_refusals(settings, error, message):
    with pytest.raises(error) as caught:
        RustSSGFEngine(**settings)
    if message is not None:
        assert str(caught.value) == message


def test_seed_zero_draws_like_the_fallback_state():
    # Without micro steps the noise generator is never read, so only the seeded latent vector and phases show.
    zero, fallback = RustSSGFEngine(seed=0, n_micro=0), RustSSGFEngine(seed=FALLBACK_SEED, n_micro=0)
    assert zero.audio_mapping() == fallback.audio_mapping()
    assert zero.run(3) == fallback.run(3)


def test_empty_engine():
    engine = RustSSGFEngine(omega=[], k=[], n=0)
    assert engine.r_global() == 0.0
    log = engine.outer_step()
    assert (log["r_global"], log["fiedler_value"], log["spectral_gap"], log["c_micro"]) == (0.0, 0.0, 0.0, 1.0)
    # 1.0 * c_micro + 0.1 * c_reg (the 0.1 of a spectrum without lambda_1) + 0.3 * 0.72 ** 2
    assert log["u_total"] == pytest.approx(1.0 + 0.01 + 0.3 * 0.72**2, rel=1e-15)
    audio = engine.audio_mapping()
    assert (audio["beat_hz"], audio["pulse_hz"], audio["brainwave_band"], audio["geometry_density"]) == (
        10.0, 6.0, "alpha", 0.0)


def test_single_node_engine():
    engine = RustSSGFEngine(omega=[3.0], k=[0.0], n=1)
    engine.set_tcbo_p_h1(0.9)
    log = engine.outer_step()
    # One phase is perfectly coherent and locked with itself.
    assert log["r_global"] == 1.0 and log["gate_open"] and log["fiedler_value"] == 0.0
    audio = engine.audio_mapping()
    assert audio["theurgic_mode"] and audio["healing_acceleration"] == 1.75
    assert audio["l16_gate_open"] and audio["geometry_density"] == 0.0


# ---- state and steps --------------------------------------------------------------------------------------------


def test_step_numbering():
    engine = RustSSGFEngine()
    assert engine.step_count() == 0
    assert engine.outer_step()["step"] == 0 and engine.step_count() == 1
    assert [log["step"] for log in engine.run(3)] == [1, 2, 3]
    before = engine.audio_mapping()
    assert engine.run(0) == [] and engine.step_count() == 4
    assert engine.audio_mapping() == before


def test_noise_free_engines_stay_identical():
    first, second = RustSSGFEngine(noise_amp=0.0, seed=5), RustSSGFEngine(noise_amp=0.0, seed=5)
    for _ in range(30):
        assert first.outer_step() == second.outer_step()
        assert first.audio_mapping() == second.audio_mapping()
    assert RustSSGFEngine(noise_amp=0.0, seed=6).run(30) != first.run(30)


def test_weights_driven_to_zero():
    engine = RustSSGFEngine(lr_z=1e6, **layers(4))
    engine.outer_step()
    log = engine.outer_step()
    # Every node is isolated: a zero spectrum, no Fiedler value and the 1e7 penalty of c_reg.
    assert (log["fiedler_value"], log["spectral_gap"], log["eigval_ordered"], log["w_valid"]) == (0.0, 0.0, True, True)
    assert log["u_total"] > 1e6
    audio = engine.audio_mapping()
    assert (audio["fiedler_stability"], audio["geometry_density"]) == (0.0, 0.0)


@pytest.mark.parametrize("p_h1, gate_open", [(0.8, True), (0.72, False), (1.5, True), (NAN, False), (-3.0, False)])
def test_tcbo_p_h1_is_stored_unchanged(p_h1, gate_open):
    engine = RustSSGFEngine()
    engine.set_tcbo_p_h1(p_h1)
    audio, log = engine.audio_mapping(), engine.outer_step()
    for record in (audio, log):
        assert record["tcbo_p_h1"] == p_h1 or (math.isnan(p_h1) and math.isnan(record["tcbo_p_h1"]))
        assert record["tcbo_gate_open"] is gate_open


def test_a_run_that_cannot_be_held_fails_before_any_step():
    engine = RustSSGFEngine()
    before = engine.audio_mapping()
    for count in (2**64 - 1, 2**50):
        with pytest.raises(MemoryError):
            engine.run(count)
    assert engine.step_count() == 0 and engine.audio_mapping() == before
