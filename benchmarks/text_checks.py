"""The text checks against plain-Python versions of the same rules (references/text_checks.py, with Python's
`re` running the patterns as first written), and the arithmetic evaluator also against `simpleeval`.

    python benchmarks/text_checks.py                  # all three sections
    python benchmarks/text_checks.py --speed          # the first section only
    python benchmarks/text_checks.py --near-miss [--compare OTHER_PYTHON] [--families TEXT] [--sizes 10000,...]

First, on answer-like prose of about 1 KB, 10 KB and 100 KB (sentences with abbreviations, figures, percentage
changes, years, totals and probabilities) and on arithmetic expressions of the same sizes, each case checks that
the module and its peers agree, then prints the times and the ratio peer / module. Goal: 10x.

Then, for each fixed pattern that a backtracking search could make costly, a text built to make it restart or
fail late (long runs of what it repeats, or its opener repeated), at 50 KB to 800 KB: the time of the check that
runs it should double with the size, not grow faster.

Last, near-miss families (benchmarks/near_miss.py): for each fixed pattern of the text checks, the sanitizer and
a few typical PiiScanner patterns, texts that almost match it over and over, timed through the public callable
that runs it, in ns per byte at 10 KB, 100 KB and 1 MB. A flat row (max / min across the sizes near 1) is a
linear scan. `--compare` runs the same families in another interpreter (another build of the module), family by
family in turn with this one, prints both builds side by side with the ratio now / before, and names every
family whose results differ between the two.
"""

import argparse
import math
import random

import simpleeval
import vexhold_kernel as vk

import near_miss
import references_path  # noqa: F401 - puts the package `references` on the import path
from prose import claim_prose
from references import text_checks as ref
from timing import median_seconds, total_seconds

RUNS = 7
SIZES = (1_000, 10_000, 100_000)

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
        text = claim_prose(size, seed=size)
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


def sizes_option(text):
    return tuple(int(size) for size in text.split(","))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--speed", action="store_true", help="only the speed against the plain-Python peers")
    parser.add_argument("--near-miss", action="store_true", help="only the near-miss families")
    parser.add_argument("--compare", metavar="PYTHON", help="also time the near-miss families in this interpreter")
    parser.add_argument("--families", metavar="TEXT", action="append",
                        help="near-miss families whose name contains TEXT (repeatable)")
    parser.add_argument("--sizes", type=sizes_option, default=near_miss.SIZES,
                        help="near-miss text sizes in bytes, comma-separated")
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        near_miss.serve()
        return
    families = near_miss.select(args.families)
    if not args.near_miss:
        compare_speed()
    if not args.near_miss and not args.speed:
        hostile_growth()
    if not args.speed:
        near_miss.report(families, args.sizes, args.compare, __file__)


if __name__ == "__main__":
    main()
