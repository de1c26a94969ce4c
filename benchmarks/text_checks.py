"""The text checks against plain-Python versions of the same rules (references/text_checks.py, with Python's
`re` running the patterns as first written), and the arithmetic evaluator also against `simpleeval`.

First, on answer-like prose of about 1 KB, 10 KB and 100 KB (sentences with abbreviations, figures, percentage
changes, years, totals and probabilities) and on arithmetic expressions of the same sizes, each case checks that
the module and its peers agree, then prints the times and the ratio peer / module. Goal: 10x.

Then, for each fixed pattern that a backtracking search could make costly, a text built to make it restart or
fail late (long runs of what it repeats, or its opener repeated), at 50 KB to 800 KB: the time of the check that
runs it should double with the size, not grow faster.
"""

import math
import random

import simpleeval
import vexhold_kernel as vk

import references_path  # noqa: F401 - puts the package `references` on the import path
from prose import COMMON_WORDS
from references import text_checks as ref
from timing import median_seconds, total_seconds

RUNS = 7
SIZES = (1_000, 10_000, 100_000)

CLAIMS = [
    "Revenue grew by 50% from 100 to 150 last year.", "Sales increased by 20% from 1,000 to 1,500 units.",
    "The firm was founded in 1998 by Dr. Smith and Mr. Jones.", "She was born in 1950 and died in 2010.",
    "There is a 30% chance of rain, e.g. in the north.", "Earth's population is about 8 billion today.",
    "The speed of light is 299,792 km/s in a vacuum.", "The total of 120 items matches the total 120 above.",
    "Prices rose 3.5% to 1,200 in 2024.", "It weighs 42 kg and measures 7 ft.", "Is this true? Yes!",
]


def answer_text(size, seed):
    """Prose of about `size` bytes: sentences of common words, with a claim in every third sentence."""
    r = random.Random(seed)
    sentences, total = [], 0
    while total < size:
        if r.random() < 0.33:
            sentence = r.choice(CLAIMS)
        else:
            sentence = " ".join(r.choice(COMMON_WORDS) for _ in range(r.randint(6, 20)))
            sentence = sentence[0].upper() + sentence[1:] + r.choice("....?!")
        sentences.append(sentence)
        total += len(sentence) + 1
    return " ".join(sentences)


def expression(r, leaves):
    """A random expression tree of `leaves` numbers, fully parenthesised, in Python's own syntax."""
    if leaves == 1:
        return f"{r.uniform(0.5, 2.0):.3f}"
    left = r.randint(1, leaves - 1)
    return f"({expression(r, left)} {r.choice('+-*/')} {expression(r, leaves - left)})"


def expression_text(size, seed):
    return expression(random.Random(seed), max(size // 10, 1))


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return a == b or (math.isnan(a) and math.isnan(b))
    return a == b


def per_call(action):
    """Median seconds per call, timing batches of calls long enough (about a millisecond) for the clock."""
    repeat = max(1, int(1e-3 / max(total_seconds(action), 1e-7)))
    return median_seconds(lambda: total_seconds(action, repeat), RUNS) / repeat


def show(label, module_seconds, peers):
    parts = [f"module {module_seconds * 1e3:9.3f} ms"]
    for name, seconds in peers:
        parts.append(f"{name} {seconds * 1e3:9.3f} ms ({seconds / module_seconds:6.1f}x)")
    print(f"  {label:<34}" + "   ".join(parts))


def compare_speed():
    print("Speed against plain-Python peers (ratio = peer time / module time)")
    for size in SIZES:
        text = answer_text(size, seed=size)
        sentences = vk.rust_split_sentences(text)
        expr = expression_text(size, seed=size)
        evaluator = simpleeval.SimpleEval()
        cases = [
            ("split_sentences", lambda: vk.rust_split_sentences(text), [("python", lambda: ref.split_sentences(text))]),
            ("build_chunks (overlap 0.25)", lambda: vk.rust_build_chunks(sentences, 128, 0.25),
             [("python", lambda: ref.build_chunks(sentences, 128, 0.25))]),
            ("build_chunks (greedy)", lambda: vk.rust_build_chunks(sentences, 128, 0.0),
             [("python", lambda: ref.build_chunks(sentences, 128, 0.0))]),
            ("verify_numeric", lambda: vk.rust_verify_numeric(text, 2025),
             [("python", lambda: ref.verify_numeric(text, 2025, engine=ref.python_re))]),
            ("eval_arithmetic", lambda: vk.rust_eval_arithmetic(expr),
             [("python", lambda: ref.eval_arithmetic(expr)), ("simpleeval", lambda: evaluator.eval(expr))]),
        ]
        print(f"{len(text.encode()) // 1000} KB of prose, an expression of {len(expr) // 1000} KB")
        for label, module, peers in cases:
            expected = module()
            for name, peer in peers:
                if not same(peer(), expected):
                    raise SystemExit(f"{label}: the module and {name} disagree at {size} bytes")
            show(label, per_call(module), [(name, per_call(peer)) for name, peer in peers])


# Per pattern: the check that runs it and the unit whose repetition makes a backtracking search restart or fail
# late. A suffix that the pattern cannot use keeps a final match from ending the search early.
HOSTILE = [
    ("percentage change", "verify", "grew by 5% of 1,1,1 to"),
    ("percentage change, figures", "verify", "grew 5% from " + "1," * 8 + " to "),
    ("probability", "verify", "1"),
    ("world population", "verify", "earth population "),
    ("world population, digits", "verify", "earth population " + "1" * 30 + " "),
    ("speed of light", "verify", "speed of light "),
    ("speed of light, figures", "verify", "speed of light " + "1," * 20),
    ("totals and numbers", "verify", "total 1,"),
    ("numbered steps", "steps", "\n "),
    ("bullet steps", "steps", "- \n"),
    ("transition steps", "steps", "\nSo "),
    ("post hoc", "fallacies", "after the "),
    ("post hoc, words", "fallacies", "correlation "),
    ("false dichotomy", "fallacies", "either "),
    ("dialogue speakers", "task", "User 1 "),
    ("position", "freshness", "CEO of "),
    ("statistic", "freshness", "GDP a "),
    ("record", "freshness", "most "),
    ("sentences", "sentences", "Dr. "),
    ("arithmetic, long", "arithmetic", "(1 + 2) * "),
    ("arithmetic, deep nesting", "arithmetic", "(-"),
]
CHECKS = {
    "verify": lambda t: vk.rust_verify_numeric(t, 2025),
    "steps": vk.rust_extract_reasoning_steps,
    "fallacies": vk.rust_detect_fallacies,
    "task": lambda t: vk.rust_detect_task_type(t, ""),
    "freshness": vk.rust_score_temporal_freshness,
    "sentences": vk.rust_split_sentences,
    "arithmetic": vk.rust_eval_arithmetic,
}
HOSTILE_SIZES = (50_000, 100_000, 200_000, 400_000, 800_000)


def hostile_growth():
    print("\nTime against size on hostile texts (ms; each ratio is the time over that of half the size, 2 is linear)")
    print(f"  {'pattern':<28}" + "".join(f"{s // 1000:>8} KB" for s in HOSTILE_SIZES))
    for label, check, unit in HOSTILE:
        times = []
        for size in HOSTILE_SIZES:
            text = unit * (size // len(unit)) + "\u00a7"
            times.append(median_seconds(lambda: CHECKS[check](text), 3))
        cells = [f"{times[0] * 1e3:8.2f}   "]
        cells += [f"{t * 1e3:8.2f} x{t / p:3.1f}" for p, t in zip(times, times[1:])]
        print(f"  {label:<28}" + " ".join(cells))


def main():
    compare_speed()
    hostile_growth()


if __name__ == "__main__":
    main()
