"""Streaming kernel and stream session, through the module."""

import math
from types import SimpleNamespace

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import vexhold_kernel as vk

NAN = float("nan")
INF = float("inf")
BANNER = "--- PyO3 is resuming a panic after fetching a PanicException from Python. ---"


def by_token(scores):
    """A callback that scores token i (named by its index) with scores[i]."""
    return lambda token: scores[int(token)]


def tokens(n):
    return [str(i) for i in range(n)]


def run(scores, config=None, kernel=None):
    kernel = kernel or vk.RustStreamingKernel(config)
    return kernel.stream_tokens(tokens(len(scores)), by_token(scores))


# ---- halts -------------------------------------------------------------------------------------------------


def test_downward_trend_halts_before_any_window_is_full():
    kernel = vk.RustStreamingKernel()
    session = run([0.9, 0.9, 0.9, 0.9, 0.7, 0.9], kernel=kernel)
    assert (session.halted, session.halt_index) == (True, 4)
    assert session.halt_reason == "downward_trend (0.2000 > 0.15)"
    assert session.tokens == tokens(5) and session.coherence_history == [0.9, 0.9, 0.9, 0.9, 0.7]
    assert session.output() == "0123" and session.token_count() == 5
    assert kernel.is_active


def test_hard_limit_halt_switches_the_kernel_off_until_reactivated():
    kernel = vk.RustStreamingKernel()
    session = run([0.9, 0.9, 0.4, 0.9], kernel=kernel)
    assert session.halt_reason == "hard_limit (0.4000 < 0.5)"
    assert (session.halt_index, session.token_count(), session.coherence_history) == (2, 3, [0.9, 0.9, 0.4])
    assert kernel.is_active is False
    calls = []
    again = kernel.stream_tokens(["a", "b"], calls.append)
    assert (again.halted, again.halt_index, again.halt_reason, again.token_count()) == (True, 0, "kernel_inactive", 0)
    assert calls == [] and again.output() == ""
    assert kernel.stream_output(["a"], lambda t: 1.0) == "[KERNEL INTERRUPT: kernel_inactive]"
    kernel.reactivate()
    assert kernel.is_active and kernel.stream_output(["a", "b"], lambda t: 1.0) == "ab"


def test_window_mean_halts_on_a_full_window():
    config = vk.VexholdConfig(window_size=3, window_threshold=0.55)
    session = run([0.56, 0.5, 0.56], config)
    assert (session.halt_index, session.halt_reason) == (2, "window_avg (0.5400 < 0.55)")
    assert vk.RustStreamingKernel(config).is_active


@pytest.mark.parametrize(
    "config, scores",
    [
        # A NaN threshold fails every comparison, so its test never halts.
        (vk.VexholdConfig(trend_threshold=NAN), [1.0, 0.5, 0.5, 0.5, 0.5, 0.5]),
        (vk.VexholdConfig(window_size=2, window_threshold=NAN), [0.5, 0.5, 0.5]),
        # Validation sets no upper bound on the spans; a run only ever holds the scores it has seen.
        (vk.VexholdConfig(window_size=2**60), [0.5] * 20),
        (vk.VexholdConfig(window_size=2**64 - 1, trend_window=2**64 - 1), [1.0] + [0.5] * 20),
    ],
)
def test_settings_that_never_halt(config, scores):
    session = run(scores, config)
    assert (session.halted, session.halt_reason, session.token_count()) == (False, "", len(scores))


def test_stream_output_text():
    kernel = vk.RustStreamingKernel()
    assert kernel.stream_output(["Hello", ", ", "world"], lambda t: 0.9) == "Hello, world"
    assert kernel.stream_output(tokens(5), by_token([0.9, 0.9, 0.9, 0.9, 0.7])) == (
        "[KERNEL INTERRUPT: downward_trend (0.2000 > 0.15)]"
    )


# ---- callback results --------------------------------------------------------------------------------------


class NoFloat:
    def __float__(self):
        raise RuntimeError("no")


@pytest.mark.parametrize(
    "result",
    [lambda t: NAN, lambda t: INF, lambda t: -INF, lambda t: "0.9", lambda t: None, lambda t: NoFloat(), lambda t: 1 / 0, 17],
)
def test_unusable_scores_count_as_zero(result):
    kernel = vk.RustStreamingKernel()
    session = kernel.stream_tokens(["a", "b"], result)
    assert session.coherence_history == [0.0]
    assert session.halt_reason == "hard_limit (0.0000 < 0.5)" and not kernel.is_active


def test_panic_in_the_callback_scores_zero_after_a_report(capfd, panic_exception):
    def callback(token):
        raise panic_exception("token fault")

    session = vk.RustStreamingKernel().stream_tokens(["a"], callback)
    assert session.coherence_history == [0.0] and session.halt_reason == "hard_limit (0.0000 < 0.5)"
    err = capfd.readouterr().err
    assert BANNER in err and "token fault" in err


def test_scores_are_not_clamped_but_the_summaries_are():
    session = run([5.0], vk.VexholdConfig(hard_limit=0.0))
    assert session.coherence_history == [5.0]
    assert (session.avg_coherence(), session.min_coherence()) == (1.0, 5.0)
    negative = run([-2.0, -1.0], vk.VexholdConfig(hard_limit=0.0, trend_threshold=100.0))
    assert negative.halt_index == 0 and (negative.avg_coherence(), negative.min_coherence()) == (0.0, 0.0)


# ---- session record ----------------------------------------------------------------------------------------


def test_session_members():
    session = run([0.8, 0.9, 1.0])
    assert repr(session) == "StreamSession(tokens=3, halted=false, avg_coh=0.9000)"
    assert (session.halted, session.halt_index, session.halt_reason) == (False, 0, "")
    assert session.avg_coherence() == (-0.0 + 0.8 + 0.9 + 1.0) / 3
    assert session.min_coherence() == 0.8
    assert 0.0 <= session.duration_ms() < 60_000
    # Every read is a new object: changing one leaves the record as it was.
    session.tokens.append("x")
    session.coherence_history.clear()
    assert session.tokens == tokens(3) and session.coherence_history == [0.8, 0.9, 1.0]
    with pytest.raises(TypeError):
        vk.StreamSession()
    with pytest.raises(AttributeError):
        session.halted = True


def test_empty_run_on_an_inactive_kernel_is_not_halted():
    kernel = vk.RustStreamingKernel()
    run([0.1], kernel=kernel)
    session = kernel.stream_tokens([], print)
    assert (session.halted, session.halt_reason, session.halt_index, session.token_count()) == (False, "", 0, 0)
    assert (session.avg_coherence(), session.min_coherence(), session.output()) == (0.0, 0.0, "")
    assert repr(session) == "StreamSession(tokens=0, halted=false, avg_coh=0.0000)"


# ---- re-entrancy -------------------------------------------------------------------------------------------


def test_nested_hard_limit_halt_stops_the_outer_run_at_its_next_token():
    kernel = vk.RustStreamingKernel()
    inner = {}

    def outer(token):
        if token == "0":
            inner["session"] = kernel.stream_tokens(["x"], lambda t: 0.1)
        return 0.9

    session = kernel.stream_tokens(tokens(3), outer)
    assert inner["session"].halt_reason == "hard_limit (0.1000 < 0.5)"
    assert (session.halt_index, session.halt_reason, session.tokens) == (1, "kernel_inactive", ["0"])
    assert session.output() == "0"


def test_reactivation_from_inside_a_callback_takes_effect_at_the_next_token():
    kernel = vk.RustStreamingKernel()
    run([0.1], kernel=kernel)

    def reviving(token):
        kernel.reactivate()
        return 0.9

    assert kernel.stream_tokens(["a"], reviving).halt_reason == "kernel_inactive"
    kernel.reactivate()
    assert kernel.stream_tokens(["a", "b"], reviving).token_count() == 2


def test_tokens_are_copied_before_the_run():
    words = ["a", "b", "c"]

    def mutating(token):
        words.clear()
        return 0.9

    assert vk.RustStreamingKernel().stream_output(words, mutating) == "abc"


# ---- arguments ---------------------------------------------------------------------------------------------


def test_argument_errors():
    with pytest.raises(TypeError, match="'int' object is not an instance of 'VexholdConfig'") as error:
        vk.RustStreamingKernel(3)
    assert error.value.__notes__ == ["while processing 'config'"]
    kernel = vk.RustStreamingKernel()
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`") as error:
        kernel.stream_tokens("abc", print)
    assert error.value.__notes__ == ["while processing 'tokens'"]
    with pytest.raises(TypeError, match="'bytes' object is not an instance of 'str'"):
        kernel.stream_output([b"a"], print)
    with pytest.raises(TypeError, match=r"^RustStreamingKernel.stream_tokens\(\) takes 2 positional arguments but 3 were given"):
        kernel.stream_tokens([], print, 1)
    assert vk.RustStreamingKernel.__text_signature__ == "(config=None)"
    assert vk.RustStreamingKernel.stream_tokens.__doc__ == (
        "Process tokens with full streaming oversight.\n\nReturns a `StreamSession` with complete oversight trace."
    )


# ---- agreement with the written-out rules ---------------------------------------------------------------------


def reference_run(scores, config):
    """The halt rules in plain Python: (recorded scores, halted, halt index, reason)."""
    history = []
    for i, score in enumerate(scores):
        score = score if math.isfinite(score) else 0.0
        history.append(score)
        window = history[-config.window_size :]
        n = len(history)
        if score < config.hard_limit:
            return history, True, i, f"hard_limit ({score:.4f} < {config.hard_limit!r})"
        if len(window) == config.window_size:
            mean = sum(window, -0.0) / len(window)
            if mean < config.window_threshold:
                return history, True, i, f"window_avg ({mean:.4f} < {config.window_threshold!r})"
        if n >= config.trend_window:
            drop = history[n - config.trend_window] - history[n - 1]
            if drop > config.trend_threshold:
                return history, True, i, f"downward_trend ({drop:.4f} > {config.trend_threshold!r})"
    return history, False, 0, ""


@settings(max_examples=200, deadline=None)
@given(
    scores=st.lists(st.floats(min_value=0.3, max_value=1.2) | st.sampled_from([NAN, INF]), max_size=30),
    window_size=st.integers(1, 8),
    trend_window=st.integers(2, 8),
    hard_limit=st.sampled_from([0.25, 0.5]),
    window_threshold=st.sampled_from([0.5, 0.55, 0.7]),
    trend_threshold=st.sampled_from([0.15, 0.25, 0.5]),
)
def test_halts_agree_with_the_rules(scores, window_size, trend_window, hard_limit, window_threshold, trend_threshold):
    settings_ = dict(
        hard_limit=hard_limit,
        window_size=window_size,
        window_threshold=window_threshold,
        trend_window=trend_window,
        trend_threshold=trend_threshold,
    )
    session = run(scores, vk.VexholdConfig(**settings_))
    history, halted, index, reason = reference_run(scores, SimpleNamespace(**settings_))
    assert session.coherence_history == history
    assert (session.halted, session.halt_index, session.halt_reason) == (halted, index, reason)
