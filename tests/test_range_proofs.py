import pytest

from vexhold_kernel import rust_bulletproof_prove_threshold as prove
from vexhold_kernel import rust_bulletproof_verify_threshold as verify

PROOF_SIZES = {8: 480, 16: 544, 32: 608, 64: 672}


@pytest.fixture(scope="module")
def proof_5_7():
    """values [5, 7] proved to reach 12 in 8 bits under context b"ctx"."""
    return prove([5, 7], 12, 8, b"ctx")


def test_proof_and_commitment_shapes(proof_5_7):
    proof, commitments = proof_5_7
    assert isinstance(proof, bytes) and len(proof) == 480
    assert [len(c) for c in commitments] == [32, 32]
    assert all(isinstance(c, bytes) for c in commitments)


@pytest.mark.parametrize(
    "change, expected",
    [
        ({}, True),
        ({"threshold": 11}, False),
        ({"threshold": 13}, False),
        ({"context": b"other"}, False),
        ({"bits": 16}, False),
        ({"swap": True}, True),  # the aggregate commitment is a sum
        ({"commitments_as": bytearray}, True),
        ({"commitments_as": list}, True),
        ({"drop_last": True}, False),
    ],
)
def test_verification_binds_threshold_context_width_and_commitments(proof_5_7, change, expected):
    proof, commitments = proof_5_7
    if change.get("swap"):
        commitments = commitments[::-1]
    if "commitments_as" in change:
        commitments = [change["commitments_as"](c) for c in commitments]
    if change.get("drop_last"):
        commitments = commitments[:1]
    args = {"threshold": 12, "bits": 8, "context": b"ctx"}
    args.update({k: v for k, v in change.items() if k in args})
    assert verify(proof, commitments, **args) is expected


@pytest.mark.parametrize("bits", sorted(PROOF_SIZES))
def test_round_trip_at_every_width_including_the_extremes(bits):
    top = 2**bits - 1
    for values, threshold in [([0], 0), ([top], 0), ([top, 0], top)]:
        proof, commitments = prove(values, threshold, bits, b"")
        assert len(proof) == PROOF_SIZES[bits]
        assert verify(proof, commitments, threshold, bits, b"")


def test_fresh_blinding_makes_every_proof_different():
    first = prove([1, 2], 3, 16, b"c")
    second = prove([1, 2], 3, 16, b"c")
    assert first[0] != second[0] and first[1] != second[1]
    assert verify(*first, 3, 16, b"c") and verify(*second, 3, 16, b"c")


@pytest.mark.parametrize(
    "values, threshold, bits, message",
    [
        ([], 0, 12, "bits must be one of 8, 16, 32, 64"),
        ([], 0, 8, "values must be non-empty"),
        ([2**64 - 1, 1], 0, 64, "aggregate exceeds u64"),
        ([3], 4, 8, "threshold not met: aggregate < threshold"),
        ([300], 0, 8, "difference exceeds 2^bits"),
        ([2**32], 0, 32, "difference exceeds 2^bits"),
    ],
)
def test_prover_refusals_in_check_order(values, threshold, bits, message):
    with pytest.raises(ValueError) as caught:
        prove(values, threshold, bits, b"")
    assert str(caught.value) == message


def test_a_difference_that_fits_a_wider_range_proves():
    proof, commitments = prove([300], 0, 16, b"")
    assert verify(proof, commitments, 0, 16, b"")


def test_verifier_raises_only_for_the_bit_width(proof_5_7):
    proof, commitments = proof_5_7
    with pytest.raises(ValueError, match="^bits must be one of 8, 16, 32, 64$"):
        verify(proof, commitments, 12, 12, b"ctx")


def flip(data, index):
    out = bytearray(data)
    out[index] ^= 1
    return bytes(out)


@pytest.mark.parametrize(
    "mangle",
    [
        pytest.param(lambda p, c: (p + b"\0", c), id="481-byte proof"),
        pytest.param(lambda p, c: (p[:-32], c), id="short proof"),
        pytest.param(lambda p, c: (b"", c), id="empty proof"),
        pytest.param(lambda p, c: (p, []), id="no commitments"),
        pytest.param(lambda p, c: (p, [c[0][:31], c[1]]), id="31-byte commitment"),
        pytest.param(lambda p, c: (p, [c[0] + b"\0", c[1]]), id="33-byte commitment"),
        pytest.param(lambda p, c: (p, [b"\xff" * 32, c[1]]), id="invalid encoding"),
        pytest.param(lambda p, c: (flip(p, 0), c), id="A changed"),
        pytest.param(lambda p, c: (flip(p, 130), c), id="t_x changed"),
        pytest.param(lambda p, c: (p[:128] + b"\xff" * 32 + p[160:], c), id="non-canonical scalar"),
        pytest.param(lambda p, c: (flip(p, 479), c), id="final scalar changed"),
    ],
)
def test_malformed_input_verifies_false(proof_5_7, mangle):
    proof, commitments = mangle(*proof_5_7)
    assert verify(proof, commitments, 12, 8, b"ctx") is False


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda: prove([1], 0, 8, bytearray(b"")), "context"),
        (lambda: prove([1], 0, 8, "ctx"), "context"),
        (lambda: prove([-1], 0, 8, b""), "values"),
        (lambda: verify(bytearray(480), [], 0, 8, b""), "proof_bytes"),
        (lambda: verify(b"", ["ab"], 0, 8, b""), "commitments"),
    ],
)
def test_argument_types(call, parameter):
    with pytest.raises((TypeError, OverflowError)) as caught:
        call()
    if hasattr(caught.value, "__notes__"):
        assert caught.value.__notes__ == [f"while processing '{parameter}'"]


def test_docstrings_state_the_contract():
    assert prove.__doc__.startswith("Prove `Σ values ≥ threshold` in zero knowledge.")
    assert prove.__text_signature__ == "(values, threshold, bits, context)"
    assert verify.__text_signature__ == "(proof_bytes, commitments, threshold, bits, context)"
    assert "False" in verify.__doc__
