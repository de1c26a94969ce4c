"""Coherence reviews and streamed runs: the module against the same formulas written in plain Python.

Each pair is first checked to agree (every review's record, every run's scores and halt), then timed; the
ratio is the Python time over the module's. Host callbacks cost the same on both sides, so the streamed runs
use a trivial callback and the reviews the built-in backends.
"""

from collections import deque

import references_path  # noqa: F401 - puts the package `references` on the import path
import vexhold_kernel as vk
from references.text_signals import phrase_verdict
from timing import median_seconds

RUNS = 15

FACTS = [
    ("sky color", "blue"),
    ("system layers", "16"),
    ("sec metric", "sustainable ethical coherence"),
    ("vexhold limit", "entropy threshold"),
]


class PythonScorer:
    """The scorer with its built-in backends, in plain Python."""

    def __init__(self, threshold=0.6, soft_limit=0.7, w_logic=0.6, w_fact=0.4, history_window=5):
        self.threshold, self.soft_limit = threshold, soft_limit
        self.w_logic, self.w_fact = w_logic, w_fact
        self.history = deque()
        self.history_window = history_window

    @staticmethod
    def nli(premise, hypothesis):
        lowered = hypothesis.lower()
        verdict = phrase_verdict(lowered)
        if verdict is not None:
            return verdict
        p = set(premise.lower().split())
        if not p:
            return 0.5
        h = set(lowered.split())
        return min(max(len(p & h) / len(p) * -0.3 + 0.5, 0.1), 0.9)

    @staticmethod
    def context(query):
        lowered = query.lower()
        lines = [f"{k} is {v}" for k, v in FACTS if any(word in lowered for word in k.split())]
        return "; ".join(lines) if lines else None

    def factual(self, prompt, action):
        context = self.context(prompt)
        if context is None:
            return 0.5
        c, r = set(context.lower().split()), set(action.lower().split())
        if not c or not r:
            return 0.5
        return min(max(1.0 - len(c & r) / len(c | r), 0.0), 1.0)

    def review(self, prompt, action):
        h_logical = min(max(self.nli(prompt, action), 0.0), 1.0)
        h_factual = self.factual(prompt, action)
        score = min(max(1.0 - (h_logical * self.w_logic + h_factual * self.w_fact), 0.0), 1.0)
        approved = score >= self.threshold
        if approved:
            self.history.append(action)
            if len(self.history) > self.history_window:
                self.history.popleft()
        return approved, (score, h_logical, h_factual, approved, approved and score < self.soft_limit)


def python_stream(tokens, callback, hard_limit=0.5, window_size=10, window_threshold=0.55, trend_window=5,
                  trend_threshold=0.15):
    """The streaming kernel's loop in plain Python: (scores, halted, halt index, reason)."""
    history, window = [], deque()
    for i, token in enumerate(tokens):
        score = float(callback(token))
        history.append(score)
        window.append(score)
        if len(window) > window_size:
            window.popleft()
        if score < hard_limit:
            return history, True, i, f"hard_limit ({score:.4f} < {hard_limit!r})"
        if len(window) == window_size:
            mean = sum(window, -0.0) / len(window)
            if mean < window_threshold:
                return history, True, i, f"window_avg ({mean:.4f} < {window_threshold!r})"
        n = len(history)
        if n >= trend_window and history[n - trend_window] - history[n - 1] > trend_threshold:
            drop = history[n - trend_window] - history[n - 1]
            return history, True, i, f"downward_trend ({drop:.4f} > {trend_threshold!r})"
    return history, False, 0, ""


def review_pairs():
    subjects = ["the sky", "the system", "the sec metric", "the vexhold limit", "a cat"]
    actions = ["The sky is blue", "system layers is 16 and more", "sustainable ethical coherence is measured",
               "entropy threshold reached", "a cat sat on the mat while the sky stayed blue"]
    return [(f"What about {s} today?", a) for s in subjects for a in actions] * 40


def main():
    pairs = review_pairs()
    native, python = vk.RustCoherenceScorer(), PythonScorer()
    for prompt, action in pairs[:25]:
        approved, record = native.review(prompt, action)
        expected = python.review(prompt, action)
        got = (record.score, record.h_logical, record.h_factual, record.approved, record.warning)
        assert (approved, got) == expected, (prompt, action, got, expected)
    t_native = median_seconds(lambda: [native.review(p, a) for p, a in pairs], RUNS)
    t_python = median_seconds(lambda: [python.review(p, a) for p, a in pairs], RUNS)
    print(f"review x{len(pairs):<6} native {t_native * 1e3:8.2f} ms  python {t_python * 1e3:8.2f} ms  "
          f"ratio {t_python / t_native:5.1f}")

    tokens = [f"tok{i} " for i in range(5000)]
    scores = {t: 0.85 + 0.05 * ((i * 7) % 3) for i, t in enumerate(tokens)}
    callback = scores.__getitem__
    kernel = vk.RustStreamingKernel()
    session = kernel.stream_tokens(tokens, callback)
    history, halted, index, reason = python_stream(tokens, callback)
    assert (session.coherence_history, session.halted, session.halt_index, session.halt_reason) == (
        history, halted, index, reason)
    assert session.output() == "".join(tokens)
    t_native = median_seconds(lambda: kernel.stream_tokens(tokens, callback), RUNS)
    t_python = median_seconds(lambda: python_stream(tokens, callback), RUNS)
    print(f"stream x{len(tokens):<6} native {t_native * 1e3:8.2f} ms  python {t_python * 1e3:8.2f} ms  "
          f"ratio {t_python / t_native:5.1f}")


if __name__ == "__main__":
    main()
