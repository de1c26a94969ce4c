"""How every host-visible callable takes its arguments, reports misuse and registers itself."""
import _imp
import collections.abc
import importlib.util
import math
import shutil
import subprocess

import numpy as np
import pytest
from hypothesis import given
from hypothesis import strategies as st

import vexhold_kernel as vk

from references.floats import format_float


def raised(call):
    """Runs `call`, which must fail, and returns the exception."""
    with pytest.raises(BaseException) as caught:
        call()
    return caught.value


class FloatLike:
    def __float__(self):
        return 0.25


class IndexLike:
    def __index__(self):
        return 7


class SequenceOfTwo(collections.abc.Sequence):
    """Not a list or tuple: accepted because it is registered as a Sequence."""

    def __len__(self):
        return 2

    def __getitem__(self, i):
        if i >= 2:
            raise IndexError(i)
        return float(i + 1)


FakeNumpyBool = type("bool_", (), {"__module__": "numpy"})


@pytest.fixture(scope="module")
def proof():
    """A proof and its commitments: their parameters take byte strings in both forms."""
    return vk.rust_bulletproof_prove_threshold([5], 1, 8, b"ctx")


REGISTERED = [
    "__version__",
    "VexholdConfig", "CoherenceScore", "StreamSession", "RustSafetyKernel", "RustStreamingKernel",
    "RustCoherenceScorer", "RustUPDEStepper", "RustSECFunctional", "RustL16Controller", "RustTCBOObserver",
    "RustTCBOController", "RustPGBOEngine", "RustSSGFEngine",
    "rust_bulletproof_prove_threshold", "rust_bulletproof_verify_threshold",
    "rust_entity_overlap", "rust_numerical_consistency", "rust_negation_flip", "rust_traceability",
    "rust_trend_drop",
    "rust_bidirectional_divergence", "rust_injection_verdict",
    "RustBM25",
    "rust_sanitizer_score",
    "rust_has_suspicious_unicode", "rust_detect_task_type", "rust_verify_numeric", "rust_score_temporal_freshness",
    "rust_extract_reasoning_steps", "rust_split_sentences", "rust_build_chunks", "rust_word_overlap",
    "rust_eval_arithmetic", "rust_detect_fallacies",
    "rust_softmax", "rust_probs_to_divergence", "rust_probs_to_confidence", "rust_aggregate_chunk_scores",
    "rust_merge_flagged_spans", "rust_aggregate_chunk_scores_confidence_weighted", "rust_coverage_from_divergences",
    "rust_reduce_claim_attribution",
    "rust_lite_score", "rust_lite_score_batch", "rust_heuristic_logical_divergence",
    "rust_heuristic_factual_divergence",
    "rust_conformal_quantile", "rust_ema_update", "rust_beta_posterior_mean",
    "rust_wilson_score_interval", "rust_percentile_rank", "rust_mean", "rust_standard_normal_quantile",
    "rust_sum_f64", "rust_sum_i64", "rust_product_f64", "rust_confusion_counts_threshold",
    "PiiScanner",
    "rust_aabb_contains", "rust_sphere_contains", "rust_sphere_intersects_sphere", "rust_sphere_intersects_aabb",
    "rust_two_link_ik", "rust_merkle_root", "rust_merkle_auth_path", "rust_merkle_walk_path",
    "rust_derive_challenge_indices", "rust_verify_reality_anchor_mac",
]


class TestModule:
    def test_version_and_registration_order(self):
        assert vk.__version__ == "0.1.3"
        assert vk.__all__ == REGISTERED
        assert all(hasattr(vk, name) for name in vk.__all__)

    def test_panic_exception_is_not_exported(self):
        assert "PanicException" not in vk.__all__
        assert not hasattr(vk, "PanicException")

    def test_a_fresh_instance_of_the_module_registers_the_same_names(self):
        module = _imp.create_dynamic(importlib.util.find_spec("vexhold_kernel"))
        _imp.exec_dynamic(module)
        assert module.__all__ == vk.__all__
        assert module.VexholdConfig is vk.VexholdConfig

    def test_registration_stops_when_all_is_not_a_list(self):
        module = _imp.create_dynamic(importlib.util.find_spec("vexhold_kernel"))
        module.__all__ = ("taken",)
        error = raised(lambda: _imp.exec_dynamic(module))
        assert isinstance(error, TypeError)
        assert not hasattr(module, "__version__")

    @pytest.mark.skipif(shutil.which("nm") is None, reason="needs nm from binutils")
    def test_the_binary_exports_only_the_module_entry(self):
        listing = subprocess.run(["nm", "-D", "--defined-only", vk.__file__], capture_output=True, text=True,
                                 check=True).stdout
        assert [line.split()[-1] for line in listing.splitlines()] == ["PyInit_vexhold_kernel"]

    def test_text_signatures(self):
        assert vk.rust_mean.__text_signature__ == "(values)"
        assert vk.rust_mean.__doc__ is None
        assert vk.rust_trend_drop.__doc__ == "Linear regression trend drop over coherence window."
        assert vk.VexholdConfig.from_json.__text_signature__ == "(json)"


class TestConversion:
    @pytest.mark.parametrize(
        "value, expected",
        [(0.25, 0.25), (1, 1.0), (True, 1.0), (FloatLike(), 0.25), (IndexLike(), 7.0), (np.float64(0.5), 0.5)],
    )
    def test_float_accepts_what_the_float_protocol_converts(self, value, expected):
        assert vk.rust_ema_update(0.0, value, 1.0) == expected

    def test_float_refuses_text_with_the_parameter_note(self):
        caught = raised(lambda: vk.rust_ema_update(0.0, "0.5", 1.0))
        assert type(caught) is TypeError
        assert caught.__notes__ == ["while processing 'value'"]

    @pytest.mark.parametrize(
        "value, error",
        [("0.5", TypeError), (None, TypeError), (1.5, TypeError), (-1, OverflowError), (2**64, OverflowError)],
    )
    def test_unsigned_integer_refusals_carry_the_parameter_note(self, value, error):
        caught = raised(lambda: vk.VexholdConfig(window_size=value))
        assert type(caught) is error
        assert caught.__notes__ == ["while processing 'window_size'"]

    def test_unsigned_integer_accepts_the_index_protocol_and_the_full_range(self):
        assert vk.rust_sum_i64([IndexLike(), np.int64(-8)]) == -1
        assert "deadline_ms=18446744073709551615" in repr(vk.VexholdConfig(deadline_ms=2**64 - 1))

    @pytest.mark.parametrize("value", [2**63, -(2**63) - 1])
    def test_signed_integer_range(self, value):
        caught = raised(lambda: vk.rust_sum_i64([value]))
        assert type(caught) is OverflowError
        assert caught.__notes__ == ["while processing 'values'"]

    def test_byte_elements_must_fit_a_byte(self, proof):
        caught = raised(lambda: vk.rust_bulletproof_verify_threshold(proof[0], [[1, 256]], 1, 8, b"ctx"))
        assert type(caught) is OverflowError
        assert str(caught) == "out of range integral type conversion attempted"
        assert caught.__notes__ == ["while processing 'commitments'"]

    @pytest.mark.parametrize("convert", [bytes, bytearray, list, tuple, lambda c: np.frombuffer(c, dtype=np.uint8)])
    def test_byte_strings_come_as_bytes_bytearray_or_ints(self, proof, convert):
        commitments = [convert(c) for c in proof[1]]
        assert vk.rust_bulletproof_verify_threshold(proof[0], commitments, 1, 8, b"ctx") is True

    @pytest.mark.parametrize("context", [bytearray(b"ctx"), [99, 116, 120], "ctx"])
    def test_bytes_only_parameters_refuse_other_byte_strings(self, proof, context):
        caught = raised(lambda: vk.rust_bulletproof_verify_threshold(proof[0], proof[1], 1, 8, context))
        assert type(caught) is TypeError
        assert str(caught) == f"'{type(context).__name__}' object is not an instance of 'bytes'"
        assert caught.__notes__ == ["while processing 'context'"]

    @pytest.mark.parametrize(
        "labels, error, text",
        [
            ([1], TypeError, "'int' object is not an instance of 'bool'"),
            ([None], TypeError, "'None' is not an instance of 'bool'"),
            ([FakeNumpyBool()], TypeError, "object of type 'bool_' does not define a '__bool__' conversion"),
        ],
    )
    def test_bool_is_strict(self, labels, error, text):
        caught = raised(lambda: vk.rust_confusion_counts_threshold([0.9], labels, 0.5))
        assert type(caught) is error and str(caught) == text
        assert caught.__notes__ == ["while processing 'labels'"]

    def test_numpy_bools_are_accepted(self):
        labels = [np.bool_(True), np.bool_(False), True]
        assert vk.rust_confusion_counts_threshold([0.9, 0.1, 0.2], labels, 0.5) == (1, 1, 0, 1)

    @pytest.mark.parametrize(
        "values, error, text",
        [
            ("12", TypeError, "Can't extract `str` to `Vec`"),
            (5, TypeError, "'int' object is not an instance of 'Sequence'"),
            (None, TypeError, "'None' is not an instance of 'Sequence'"),
            ({1.0: 1}, TypeError, "'dict' object is not an instance of 'Sequence'"),
            ([1.0, "x"], TypeError, None),
        ],
    )
    def test_list_refusals(self, values, error, text):
        caught = raised(lambda: vk.rust_mean(values))
        assert type(caught) is error
        if text is not None:
            assert str(caught) == text
        assert caught.__notes__ == ["while processing 'values'"]

    @pytest.mark.parametrize("values", [[1.0, 2.0], (1.0, 2.0), SequenceOfTwo(), np.array([1.0, 2.0]), range(1, 3)])
    def test_lists_accept_any_sequence(self, values):
        assert vk.rust_mean(values) == 1.5

    # Text read as it is, and text the regex layer searches without checking it again: the same refusals.
    @pytest.mark.parametrize(
        "call, name",
        [
            (vk.VexholdConfig.from_json, "json"),
            (vk.PiiScanner([]).scan, "text"),
            (lambda prompt: vk.rust_detect_task_type(prompt, ""), "prompt"),
        ],
    )
    def test_text(self, call, name):
        caught = raised(lambda: call(b"{}"))
        assert type(caught) is TypeError
        assert str(caught) == "'bytes' object is not an instance of 'str'"
        assert caught.__notes__ == [f"while processing '{name}'"]
        assert isinstance(raised(lambda: call("\ud800")), UnicodeEncodeError)

    @pytest.mark.parametrize(
        "qualname, shown",
        [("Odd\ud800", "Odd" + "\ufffd" * 3), ("N\x00ul", "N\x00ul"), ("Ünï", "Ünï")],
    )
    def test_a_quoted_type_name_stays_whole_and_valid(self, qualname, shown):
        odd = type("Odd", (), {})
        odd.__qualname__ = qualname
        caught = raised(lambda: vk.VexholdConfig.from_json(odd()))
        assert type(caught) is TypeError
        assert str(caught) == f"'{shown}' object is not an instance of 'str'"

    def test_a_metaclass_cannot_replace_the_quoted_type_name(self):
        class Hostile(type):
            def __getattribute__(cls, name):
                if name == "__qualname__":
                    raise KeyError(name)
                return super().__getattribute__(name)

        caught = raised(lambda: vk.VexholdConfig.from_json(Hostile("Named", (), {})()))
        assert type(caught) is TypeError
        assert str(caught) == "'Named' object is not an instance of 'str'"

    def test_the_first_failing_argument_is_reported(self):
        caught = raised(lambda: vk.rust_ema_update("a", "b", "c"))
        assert caught.__notes__ == ["while processing 'previous'"]


class TestCallShape:
    @pytest.mark.parametrize(
        "call, text",
        [
            (lambda: vk.rust_mean([1.0], [2.0]), "rust_mean() takes 1 positional arguments but 2 were given"),
            (lambda: vk.VexholdConfig(*range(13)),
             "VexholdConfig.__new__() takes from 0 to 12 positional arguments but 13 were given"),
            (lambda: vk.rust_mean(valuez=[1.0]), "rust_mean() got an unexpected keyword argument 'valuez'"),
            (lambda: vk.rust_mean([1.0], values=[1.0]), "rust_mean() got multiple values for argument 'values'"),
            (lambda: vk.rust_mean(), "rust_mean() missing 1 required positional argument: 'values'"),
            (lambda: vk.rust_softmax(), "rust_softmax() missing 2 required positional arguments: 'logits' and 'cols'"),
            (lambda: vk.rust_ema_update(),
             "rust_ema_update() missing 3 required positional arguments: 'previous', 'value', and 'alpha'"),
            (lambda: vk.VexholdConfig.from_json(), "VexholdConfig.from_json() missing 1 required positional argument: 'json'"),
        ],
    )
    def test_texts_name_the_callable(self, call, text):
        caught = raised(call)
        assert type(caught) is TypeError
        assert str(caught) == text

    @pytest.mark.parametrize("keyword, shown", [("\ud800", "\ufffd" * 3), ("a\x00b", "a\x00b"), ("välues", "välues")])
    def test_a_quoted_keyword_stays_whole_and_valid(self, keyword, shown):
        caught = raised(lambda: vk.rust_mean([1.0], **{keyword: 1}))
        assert type(caught) is TypeError
        assert str(caught) == f"rust_mean() got an unexpected keyword argument '{shown}'"

    def test_keywords_and_positions_mix(self):
        assert vk.rust_ema_update(1.0, alpha=0.5, value=3.0) == vk.rust_ema_update(1.0, 3.0, 0.5) == 2.0

    def test_the_configuration_exposes_no_fields(self):
        with pytest.raises(AttributeError):
            vk.VexholdConfig().window_size  # noqa: B018


class TestResults:
    def test_result_kinds(self):
        assert type(vk.rust_sum_i64([1, 2])) is int
        assert type(vk.rust_mean([1.0])) is float
        assert type(vk.rust_softmax([0.0, 0.0], 2)) is list
        assert type(vk.rust_confusion_counts_threshold([0.9], [True], 0.5)) is tuple
        proof, commitments = vk.rust_bulletproof_prove_threshold([5], 1, 8, b"")
        assert type(proof) is bytes and all(type(c) is bytes for c in commitments)

    @pytest.mark.parametrize(
        "value, shown",
        [
            (1.0, "1"),
            (-0.0, "-0"),
            (0.6, "0.6"),
            (5e-7, "0.0000005"),
            (0.1 + 0.2, "0.30000000000000004"),
        ],
    )
    def test_numbers_in_representations(self, value, shown):
        assert repr(vk.VexholdConfig(hard_limit=value)) == f"VexholdConfig(threshold=0.6, hard_limit={shown}, deadline_ms=50)"

    @pytest.mark.parametrize(
        "value, shown",
        [
            (1e20, "100000000000000000000"),
            (-1.5, "-1.5"),
            (math.nan, "NaN"),
            (math.inf, "inf"),
            (-math.inf, "-inf"),
            # Integral doubles from 2^53 up print their shortest digits padded with zeros, not their exact value.
            (1e23, "100000000000000000000000"),
            (2.0**63, "9223372036854776000"),
            (1.5e300, "15" + "0" * 299),
            (-(2.0**53 + 2), "-9007199254740994"),
        ],
    )
    def test_numbers_in_messages(self, value, shown):
        caught = raised(lambda: vk.VexholdConfig(hard_limit=value))
        assert str(caught) == f"config error: hard_limit must be in [0, 1], got {shown}"

    @given(st.floats(allow_nan=False, allow_infinity=False))
    def test_numbers_print_their_shortest_round_trip_digits_without_exponent(self, value):
        expected = format_float(value)
        if 0.0 <= value <= 1.0:
            assert repr(vk.VexholdConfig(hard_limit=value)) == f"VexholdConfig(threshold=0.6, hard_limit={expected}, deadline_ms=50)"
        else:
            assert str(raised(lambda: vk.VexholdConfig(hard_limit=value))).endswith(f"got {expected}")

    def test_own_errors_are_plain_value_errors(self):
        caught = raised(lambda: vk.VexholdConfig(window_size=0))
        assert type(caught) is ValueError
        assert caught.args == ("config error: window_size must be >= 1, got 0",)


class TestFaults:
    def test_panic_exception_is_a_base_exception_created_once(self, panic_exception):
        panic = panic_exception
        assert issubclass(panic, BaseException) and not issubclass(panic, Exception)
        assert f"{panic.__module__}.{panic.__qualname__}" == "pyo3_runtime.PanicException"
        with pytest.raises(panic) as caught:
            vk.rust_sphere_intersects_aabb((0.0, 0.0, 0.0), 1.0, (0.0, 0.0, 0.0), (math.nan, 1.0, 1.0))
        assert type(caught.value) is panic
        assert len(caught.value.args) == 1 and caught.value.args[0]

