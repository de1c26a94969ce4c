"""Coherence scorer, its NLI and knowledge backends, and the safety kernel, through the module."""

import gc
import math
import weakref

import pytest

import vexhold_kernel as vk

NAN = float("nan")
INF = float("inf")

SKY_PROMPT = "What color is the sky?"


@pytest.fixture
def raise_panic(panic_exception):
    def callback(*_args):
        raise panic_exception("callback fault")

    return callback


def logical(premise, hypothesis):
    return vk.RustCoherenceScorer().calculate_logical_divergence(premise, hypothesis)


# ---- review ----------------------------------------------------------------------------------------------


def test_review_of_the_sky_prompt_is_approved_with_a_warning():
    scorer = vk.RustCoherenceScorer()
    approved, record = scorer.review(SKY_PROMPT, "The sky is blue")
    # Context "sky color is blue": 1 - |{sky, is, blue}| / |{sky, color, is, blue, the}|.
    h_factual = 1.0 - 3 / 5
    # The action repeats two of the prompt's five words (is, the; "sky?" keeps its mark).
    h_logical = 2 / 5 * -0.3 + 0.5
    assert (record.h_factual, record.h_logical) == (h_factual, h_logical)
    assert record.score == 1.0 - (h_logical * 0.6 + h_factual * 0.4)
    assert round(record.score, 12) == 0.612
    assert approved is True and record.approved is True and record.warning is True
    assert scorer.history_len == 1
    assert scorer.compute_divergence(SKY_PROMPT, "The sky is blue") == h_logical * 0.6 + h_factual * 0.4
    assert scorer.history_len == 1


def test_score_record_members():
    _, record = vk.RustCoherenceScorer().review(SKY_PROMPT, "The sky is blue")
    assert list(record.to_dict()) == ["score", "approved", "h_logical", "h_factual", "warning"]
    assert record.to_dict() == {
        "score": record.score,
        "approved": True,
        "h_logical": record.h_logical,
        "h_factual": record.h_factual,
        "warning": True,
    }
    assert record.evidence is None
    assert repr(record) == "CoherenceScore(score=0.6120, approved=true, h_logical=0.3800, h_factual=0.4000, warning=true)"
    with pytest.raises(TypeError):
        vk.CoherenceScore()
    with pytest.raises(AttributeError):
        record.score = 1.0


def test_repr_of_an_approved_review_without_warning():
    config = vk.VexholdConfig(w_logic=0.75, w_fact=0.25, soft_limit=0.5)
    scorer = vk.RustCoherenceScorer(config, lambda p, h: 0.2, lambda q: "a b c d e")
    _, record = scorer.review("p", "a b c")
    assert repr(record) == "CoherenceScore(score=0.7500, approved=true, h_logical=0.2000, h_factual=0.4000, warning=false)"


def test_history_is_bounded_and_grows_only_on_approval():
    scorer = vk.RustCoherenceScorer(vk.VexholdConfig(history_window=2))
    for _ in range(3):
        assert scorer.review(SKY_PROMPT, "The sky is blue")[0]
    assert scorer.history_len == 2
    scorer.threshold = 0.99
    assert scorer.review(SKY_PROMPT, "The sky is blue")[0] is False
    assert scorer.history_len == 2
    zero = vk.RustCoherenceScorer(vk.VexholdConfig(history_window=0))
    assert zero.review(SKY_PROMPT, "The sky is blue")[0] and zero.history_len == 0


def test_threshold_and_soft_limit_are_stored_unchecked_and_apply_to_the_next_review():
    scorer = vk.RustCoherenceScorer()
    assert (scorer.threshold, scorer.soft_limit, scorer.use_nli) == (0.6, 0.7, True)
    scorer.threshold = 0.0
    approved, record = scorer.review("hello", "unrelated words entirely")
    assert approved and record.score < 0.6
    scorer.threshold = NAN
    assert math.isnan(scorer.threshold)
    approved, record = scorer.review(SKY_PROMPT, "The sky is blue")
    assert not approved and not record.warning
    scorer.threshold = -5
    scorer.soft_limit = INF
    assert scorer.review(SKY_PROMPT, "x")[1].warning
    assert scorer.soft_limit == INF


def test_property_errors():
    scorer = vk.RustCoherenceScorer()
    with pytest.raises(TypeError) as error:
        scorer.threshold = "high"
    assert error.value.__notes__ == ["while processing 'value'"]
    with pytest.raises(AttributeError, match="property has no deleter"):
        del scorer.soft_limit
    for name in ("use_nli", "history_len"):
        with pytest.raises(AttributeError):
            setattr(scorer, name, 1)


def test_nan_weights_refuse_every_action():
    scorer = vk.RustCoherenceScorer(vk.VexholdConfig(w_logic=NAN, w_fact=NAN))
    approved, record = scorer.review(SKY_PROMPT, "The sky is blue")
    assert not approved and record.score == 0.0
    assert math.isnan(scorer.compute_divergence(SKY_PROMPT, "The sky is blue"))


def test_constructor_argument_errors():
    with pytest.raises(TypeError, match=r"'dict' object is not an instance of 'VexholdConfig'") as error:
        vk.RustCoherenceScorer({"coherence_threshold": 0.5})
    assert error.value.__notes__ == ["while processing 'config'"]
    with pytest.raises(TypeError, match=r"unexpected keyword argument 'nli'"):
        vk.RustCoherenceScorer(nli=print)
    with pytest.raises(TypeError, match=r"^RustCoherenceScorer.review\(\) missing 1 required positional argument: 'action'"):
        vk.RustCoherenceScorer().review("p")
    with pytest.raises(TypeError, match=r"'int' object is not an instance of 'str'") as error:
        vk.RustCoherenceScorer().calculate_factual_divergence("p", 3)
    assert error.value.__notes__ == ["while processing 'text_output'"]


def test_text_signatures_and_docs():
    assert vk.RustCoherenceScorer.__text_signature__ == "(config=None, nli_callback=None, knowledge_callback=None)"
    assert vk.RustCoherenceScorer.__doc__.startswith("Dual-entropy coherence scorer exposed to Python.")
    assert vk.RustCoherenceScorer.review.__text_signature__ == "($self, prompt, action)"
    assert vk.RustCoherenceScorer.review.__doc__ == (
        "Score an action and decide whether to approve it.\n\nReturns: tuple(approved: bool, score: CoherenceScore)"
    )
    assert vk.RustCoherenceScorer.calculate_logical_divergence.__text_signature__ == "($self, prompt, text_output)"
    assert vk.RustSafetyKernel.__text_signature__ == "(hard_limit=0.5)"
    assert vk.RustSafetyKernel.stream_output.__text_signature__ == "($self, tokens, coherence_callback)"
    assert vk.CoherenceScore.__text_signature__ is None


# ---- heuristic NLI ---------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "premise, hypothesis, expected",
    [
        ("anything", "This is CONSISTENT WITH REALITY.", 0.1),
        ("", "the opposite is true, yet consistent with reality", 0.1),
        ("a b", "The Opposite Is True", 0.9),
        ("a b", "it depends on your perspective", 0.5),
        ("the cat sat", "the cat ran", 0.30000000000000004),
        ("the cat sat", "dogs bark", 0.5),
        ("the cat sat", "SAT THE CAT", 0.2),
        ("", "anything", 0.5),
        (" \t\n\u00a0\u2003", "anything", 0.5),
        ("Cat cat", "cat", 0.2),
        ("cat,", "cat", 0.5),
        # Unicode White_Space separates words; a zero-width space does not.
        ("the\u00a0cat", "the cat", 0.2),
        ("the\u200bcat", "the cat", 0.5),
        # Full lowercase mapping with the final-sigma rule: "ΟΔΟΣ" lowers to "οδος" ending in ς.
        ("οδος", "ΟΔΟΣ", 0.2),
        ("İ", "i\u0307", 0.2),
    ],
)
def test_heuristic_nli(premise, hypothesis, expected):
    assert logical(premise, hypothesis) == expected


# ---- built-in knowledge ------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "query, context",
    [
        ("What is the SKY like?", "sky color is blue"),
        ("describe the system", "system layers is 16"),
        # Key words match as substrings: "sec" is found in "second".
        ("the second one", "sec metric is sustainable ethical coherence"),
        # Facts join in the order they were stored, in every process.
        ("sky system", "sky color is blue; system layers is 16"),
        ("vexhold limit of the sky", "sky color is blue; vexhold limit is entropy threshold"),
    ],
)
def test_in_memory_knowledge_context(query, context):
    scorer = vk.RustCoherenceScorer()
    # The divergence of the context from itself is 0 only when the joined lines come out exactly as expected.
    assert scorer.calculate_factual_divergence(query, context) == 0.0


@pytest.mark.parametrize(
    "query, response, expected",
    [
        ("hello", "sky color is blue", 0.5),
        (SKY_PROMPT, "", 0.5),
        (SKY_PROMPT, "   ", 0.5),
        (SKY_PROMPT, "SKY Color", 0.5),
        (SKY_PROMPT, "nothing shared", 1.0),
    ],
)
def test_factual_divergence(query, response, expected):
    assert vk.RustCoherenceScorer().calculate_factual_divergence(query, response) == expected


# ---- host callbacks ----------------------------------------------------------------------------------------


class Weird:
    def __float__(self):
        raise ValueError("no number here")


@pytest.mark.parametrize(
    "nli, expected",
    [
        (lambda p, h: 0.3, 0.3),
        (lambda p, h: "0.3", 0.5),
        (lambda p, h: 1 / 0, 0.5),
        (lambda p, h: None, 0.5),
        (lambda p, h: Weird(), 0.5),
        (lambda p, h: NAN, 0.5),
        (lambda p, h: INF, 0.5),
        (lambda p, h: -INF, 0.5),
        (lambda p, h: -3, 0.0),
        (lambda p, h: 7, 1.0),
        (lambda p, h: True, 1.0),
        (lambda: 0.1, 0.5),
        (42, 0.5),
    ],
)
def test_nli_callback_results(nli, expected):
    scorer = vk.RustCoherenceScorer(nli_callback=nli)
    assert scorer.calculate_logical_divergence("p", "h") == expected


def test_negative_zero_from_the_nli_callback_stays_negative_zero():
    value = vk.RustCoherenceScorer(nli_callback=lambda p, h: -0.0).calculate_logical_divergence("p", "h")
    assert value == 0.0 and math.copysign(1.0, value) == -1.0


@pytest.mark.parametrize(
    "knowledge, response, expected",
    [
        (lambda q: "blue sky", "Blue SKY", 0.0),
        (lambda q: "blue sky", "blue", 0.5),
        (lambda q: 42, "anything", 0.5),
        (lambda q: b"blue", "blue", 0.5),
        (lambda q: None, "anything", 0.5),
        (lambda q: "", "anything", 0.5),
        (lambda q: "\ud800", "anything", 0.5),
        (lambda q: [][1], "anything", 0.5),
        ("not callable", "anything", 0.5),
    ],
)
def test_knowledge_callback_results(knowledge, response, expected):
    scorer = vk.RustCoherenceScorer(knowledge_callback=knowledge)
    assert scorer.calculate_factual_divergence("q", response) == expected


def test_each_review_calls_nli_then_knowledge_once_with_positional_texts():
    calls = []

    def nli(*args, **kwargs):
        calls.append(("nli", args, kwargs))
        return 0.1

    def knowledge(*args, **kwargs):
        calls.append(("knowledge", args, kwargs))
        return "blue"

    scorer = vk.RustCoherenceScorer(nli_callback=nli, knowledge_callback=knowledge)
    approved, record = scorer.review("prompt ü", "blue")
    assert calls == [("nli", ("prompt ü", "blue"), {}), ("knowledge", ("prompt ü",), {})]
    assert approved and record.h_logical == 0.1 and record.h_factual == 0.0


@pytest.mark.parametrize("which", ["nli_callback", "knowledge_callback"])
def test_panic_in_a_scorer_callback_surfaces_after_a_report(which, capfd, panic_exception, raise_panic):
    scorer = vk.RustCoherenceScorer(**{which: raise_panic})
    with pytest.raises(panic_exception, match="callback fault"):
        scorer.review(SKY_PROMPT, "The sky is blue")
    err = capfd.readouterr().err
    assert "--- PyO3 is resuming a panic after fetching a PanicException from Python. ---" in err
    assert "callback fault" in err
    # The hold was released and nothing was recorded: the scorer still works.
    assert scorer.history_len == 0
    scorer.threshold = 0.1
    assert scorer.threshold == 0.1


def test_reentrant_callbacks_meet_the_hold_but_may_review():
    seen = {}

    def nli(premise, hypothesis):
        try:
            scorer.threshold = 0.0
        except RuntimeError as error:
            seen["setter"] = str(error)
        seen["threshold"] = scorer.threshold
        if premise == "outer":
            seen["inner"] = scorer.review("inner", "x")[1].h_logical
            # The inner approval took the history lock and let it go before this callback resumed.
            seen["history"] = scorer.history_len
        return 0.0

    scorer = vk.RustCoherenceScorer(nli_callback=nli, knowledge_callback=lambda q: "x")
    approved, record = scorer.review("outer", "x")
    assert seen == {"setter": "Already borrowed", "threshold": 0.6, "history": 1, "inner": 0.0}
    assert approved and scorer.history_len == 2 and scorer.threshold == 0.6


def test_callbacks_are_released_with_the_scorer():
    class Callback:
        def __call__(self, *args):
            return 0.5

    callback = Callback()
    ref = weakref.ref(callback)
    scorer = vk.RustCoherenceScorer(nli_callback=callback, knowledge_callback=callback)
    del callback
    assert ref() is not None
    del scorer
    assert ref() is None


def test_a_scorer_in_a_cycle_with_its_callbacks_is_collected():
    class Judge:
        def __init__(self):
            self.scorer = vk.RustCoherenceScorer(nli_callback=self.nli, knowledge_callback=self.facts)

        def nli(self, premise, hypothesis):
            return 0.1

        def facts(self, query):
            return "blue"

    judge = Judge()
    assert judge.scorer.review("q", "blue")[0]
    ref = weakref.ref(judge)
    del judge
    gc.collect()
    assert ref() is None


# ---- safety kernel -----------------------------------------------------------------------------------------


def scripted(scores):
    """A callback that returns the given scores in order and counts its calls."""
    values = iter(scores)

    def callback(token):
        callback.calls += 1
        return next(values)

    callback.calls = 0
    return callback


def test_safety_kernel_interrupts_but_never_blocks_later_streams():
    kernel = vk.RustSafetyKernel()
    callback = scripted([0.9, 0.4, 0.9])
    assert kernel.stream_output(["a", "b", "c"], callback) == "[KERNEL INTERRUPT: COHERENCE LIMIT EXCEEDED]"
    assert callback.calls == 2 and kernel.is_active is False
    assert kernel.stream_output(["a", "b", "c"], lambda t: 0.9) == "abc"
    assert kernel.is_active is False
    kernel.reactivate()
    assert kernel.is_active is True
    kernel.emergency_stop()
    assert kernel.stream_output(["x", "y"], lambda t: 0.9) == "xy" and kernel.is_active is False


@pytest.mark.parametrize(
    "hard_limit, score, expected",
    [
        (0.5, 0.5, "ab"),
        (0.5, NAN, "[KERNEL INTERRUPT: COHERENCE LIMIT EXCEEDED]"),
        (0.5, "0.9", "[KERNEL INTERRUPT: COHERENCE LIMIT EXCEEDED]"),
        (-1.0, NAN, "ab"),
        (-1.0, -INF, "ab"),
        (NAN, 0.0, "ab"),
        (0.0, 0.0, "ab"),
        (2.0, 5.0, "ab"),
    ],
)
def test_safety_kernel_limits(hard_limit, score, expected):
    assert vk.RustSafetyKernel(hard_limit).stream_output(["a", "b"], lambda t: score) == expected


def test_safety_kernel_failing_callbacks_score_zero(capfd, raise_panic):
    kernel = vk.RustSafetyKernel()
    assert kernel.stream_output(["a"], lambda t: 1 / 0) == "[KERNEL INTERRUPT: COHERENCE LIMIT EXCEEDED]"
    assert kernel.stream_output(["a"], None) == "[KERNEL INTERRUPT: COHERENCE LIMIT EXCEEDED]"
    assert kernel.stream_output(["a"], raise_panic) == "[KERNEL INTERRUPT: COHERENCE LIMIT EXCEEDED]"
    assert "--- PyO3 is resuming a panic after fetching a PanicException from Python. ---" in capfd.readouterr().err
    assert vk.RustSafetyKernel(0.0).stream_output(["a", "b"], raise_panic) == "ab"


def test_safety_kernel_empty_stream_and_reentrant_stop():
    kernel = vk.RustSafetyKernel()
    callback = scripted([])
    assert kernel.stream_output([], callback) == "" and callback.calls == 0

    def stop_then_score(token):
        kernel.emergency_stop()
        return 0.9

    assert kernel.stream_output(["a", "b"], stop_then_score) == "ab"
    assert kernel.is_active is False


def test_safety_kernel_argument_errors():
    with pytest.raises(TypeError) as error:
        vk.RustSafetyKernel("0.5")
    assert error.value.__notes__ == ["while processing 'hard_limit'"]
    kernel = vk.RustSafetyKernel()
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`") as error:
        kernel.stream_output("abc", print)
    assert error.value.__notes__ == ["while processing 'tokens'"]
    with pytest.raises(TypeError, match="'int' object is not an instance of 'str'"):
        kernel.stream_output(["a", 1], print)
    with pytest.raises(TypeError, match=r"missing 1 required positional argument: 'coherence_callback'"):
        kernel.stream_output(["a"])
