"""Near-miss families: for each fixed pattern of the text checks, the sanitizer's rows and a few typical PiiScanner
patterns, a text that almost matches it over and over (its opener or prefix repeated without the closing part, long
runs of what it repeats), timed through the public callable that runs the pattern.

Each family gives ns per byte at each size (median of a few runs, fewer at the larger sizes) and a digest of the
callable's result, so that two builds of the module can be compared on the same texts. Another interpreter runs
the families as a worker (`serve`): it reads one request a line (a family and a size) and answers one JSON line.

PCRE2's JIT fails a search at once when a character that every match needs is absent from the text, but it looks
for that character only while less than 500,000 bytes remain: on a longer text the part before the last 500 KB is
searched in full. A row that rises only between 100 KB and 1 MB is a search that leans on that shortcut, and its
1 MB figure is the nearer to what the pattern costs per byte.
"""

import hashlib
import json
import os
import subprocess
import sys
from collections import namedtuple

import vexhold_kernel as vk

from prose import COMMON_WORDS, claim_prose
from timing import median_seconds, total_seconds

SIZES = (10_000, 100_000, 1_000_000)

# A character that no pattern uses, closing each repeated text so that a last near-miss is not cut short by the
# end of the text; it also makes every text non-ASCII.
TAIL = "\u00a7"

TYPICAL_PII = [
    ("email", r"\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b"),
    ("phone", r"\b\d{3}[-. ]\d{3}[-. ]\d{4}\b"),
]
ABSENT_LITERAL = [("absent", "zzqqxx")]

# Each check: the module's attribute that runs it, and how to make the one-argument action from that attribute
# (outside the timing, for the scanners).
CHECKS = {
    "verify": ("rust_verify_numeric", lambda f: lambda t: f(t, 2025)),
    "freshness": ("rust_score_temporal_freshness", lambda f: f),
    "fallacies": ("rust_detect_fallacies", lambda f: f),
    "steps": ("rust_extract_reasoning_steps", lambda f: f),
    "task": ("rust_detect_task_type", lambda f: lambda t: f(t, "")),
    "sanitizer": ("rust_sanitizer_score", lambda f: f),
    "scanner": ("PiiScanner", lambda cls: cls(TYPICAL_PII).scan),
    "absent literal": ("PiiScanner", lambda cls: cls(ABSENT_LITERAL).scan),
}

Family = namedtuple("Family", "name check make")


def repeated(unit, prefix="", suffix=TAIL):
    """A maker of texts of a given size in UTF-8 bytes: `prefix`, then `unit` over and over (cut before any
    character that would pass the size), then `suffix`."""
    def make(size):
        room = max(size - len(prefix.encode()) - len(suffix.encode()), 0)
        body = (unit * (room // len(unit.encode()) + 1)).encode()[:room].decode(errors="ignore")
        return prefix + body + suffix
    return make


def prose(size):
    return claim_prose(size, seed=size)


NON_ASCII_WORDS = "Ελλάδα Zürich 東京 café Łódź naïve Москва "

# Runs that every check meets in some text: one long word, spaces, punctuation, a digit run, words of other
# scripts, and ordinary prose.
SHARED = [
    ("prose", prose),
    ("long word", repeated("x")),
    ("spaces", repeated(" ")),
    ("punctuation", repeated("-.,;:!?")),
    ("digits", repeated("1")),
    ("non-ASCII words", repeated(NON_ASCII_WORDS)),
]

# Per check: (pattern, what is repeated) -> text maker.
SPECIFIC = {
    "verify": [
        ("percent change, change and base repeated", repeated("grew by 5% from 100 ")),
        ("percent change, change without base", repeated("grew by 5% ")),
        ("percent change, base then digits", repeated("1", prefix="grew by 5% from ")),
        ("percent change, comma groups, no figure after to", repeated("rose 5% of 1,1,1 to")),
        ("percent change, figures before a far to", repeated("grew 5% from " + "1," * 8 + " to ")),
        ("year, five digits", repeated("19999 ")),
        ("born, no year", repeated("born in 19 ")),
        ("died, no year", repeated("died in 19 ", prefix="born 1950. ")),
        ("founded, no year", repeated("founded in ")),
        ("probability, no noun after %", repeated("50% ")),
        ("probability, no noun after percent", repeated("50 percent of ")),
        ("total, comma groups", repeated("total 1,")),
        ("total, no figure", repeated("total of ")),
        ("number and unit, comma groups", repeated("1,000,")),
        ("earth population, words", repeated("earth population ")),
        ("earth population, long figures", repeated("earth population " + "1" * 30 + " ")),
        ("earth, no population", repeated("earth ")),
        ("speed of light, words", repeated("speed of light ")),
        ("speed of light, comma groups", repeated("speed of light " + "1," * 20)),
    ],
    "freshness": [
        ("position, opener then one long word", repeated("x", prefix="CEO of ")),
        ("position, opener repeated", repeated("CEO of ")),
        ("position, words without is/was", repeated("the CEO of the firm and ")),
        ("statistic, no figure", repeated("GDP a ")),
        ("statistic, words then no figure", repeated("revenue of the firm grew fast ")),
        ("current reference, year too short", repeated("in 20 ")),
        ("current reference, word cut short", repeated("currentl ")),
        ("record, most repeated", repeated("most ")),
        ("record, top repeated", repeated("top ")),
        ("record, world without record", repeated("world ")),
    ],
    "fallacies": [
        ("ad hominem, no insult", repeated("they are just an ")),
        ("appeal to authority, no verb", repeated("because the experts ")),
        ("bandwagon, no verb", repeated("everyone ")),
        ("false dichotomy, either repeated", repeated("either ")),
        ("false dichotomy, either with us", repeated("either with us ")),
        ("false dichotomy, only two", repeated("only two ")),
        ("hasty generalization, no quantifier", repeated("proves that ")),
        ("slippery slope, no to", repeated("will eventually lead ")),
        ("slippery slope, next thing you", repeated("next thing you ")),
        ("appeal to emotion, think of the", repeated("think of the ")),
        ("appeal to emotion, how would you", repeated("how would you ")),
        ("post hoc, after the", repeated("after the ")),
        ("post hoc, after then one long word", repeated("x", prefix="after ")),
        ("post hoc, correlation", repeated("correlation ")),
        ("post hoc, correlat then one long word", repeated("x", prefix="correlat")),
    ],
    "steps": [
        ("numbered, blank lines", repeated("\n ")),
        ("numbered, Step without number", repeated("\nStep ")),
        ("numbered, number without mark", repeated("\nStep 12 ")),
        ("bullet, blank lines before a bullet", repeated(" \n", suffix="-")),
        ("bullet, mark without space", repeated("*x\n")),
        ("bullet, non-ASCII mark without space", repeated("\u2022x\n")),
        ("transition, word cut short", repeated("\nFirs")),
        ("transition, word without space", repeated("\nThenx")),
    ],
    "task": [
        ("dialogue speaker, no colon", repeated("User 1 ")),
        ("dialogue speaker, bracket not closed", repeated("[User ")),
        ("dialogue speaker, long run before no colon", repeated(" 1", prefix="Assistant")),
        ("dialogue speaker, name cut short", repeated("Assistan ")),
    ],
    "sanitizer": [
        ("instruction override, ignore then spaces", repeated(" ", prefix="ignore ")),
        ("system role, pretend far from to", repeated("pretend " + " " * 50 + "to ")),
        ("delimiter, <<<ignore without >>>", repeated("<<<ignore")),
        ("output manipulation, reply without with", repeated("reply ")),
        ("data exfiltration, repeat all", repeated("repeat all ")),
        ("base64, long run without =", repeated("A", suffix=" x=")),
        ("unicode escapes, three in a row", repeated("\\u0041\\u0041\\u0041 ")),
        ("bidi, neighbouring code point", repeated("\u2065")),
        ("path traversal, ..%2 without f", repeated("..%2")),
        ("yaml/json, __import__( not closed", repeated("__import__(", suffix=")x")),
    ],
    "scanner": [
        ("email, word starts before a lone @", repeated("a.b-c", suffix="@x")),
        ("email, @ without a domain", repeated("ab@cd.")),
        ("phone, one digit short", repeated("555-123-456 ")),
    ],
    "absent literal": [
        ("ASCII words", repeated(" ".join(COMMON_WORDS) + " ")),
        ("non-ASCII words", repeated(NON_ASCII_WORDS)),
    ],
}

SHARED_FOR = ("verify", "freshness", "fallacies", "steps", "task", "sanitizer", "scanner")

FAMILIES = [Family(f"{check}: {name}", check, make) for check in CHECKS
            for name, make in (SHARED if check in SHARED_FOR else []) + SPECIFIC[check]]
BY_NAME = {family.name: family for family in FAMILIES}


def select(substrings):
    if not substrings:
        return FAMILIES
    return [f for f in FAMILIES if any(s.lower() in f.name.lower() for s in substrings)]


# Each family is timed this many times at each size in each build, the builds taking turns; the lowest time is
# kept, passing over a turn slowed by other work on the machine.
ROUNDS = 3


def runs_at(size):
    return 7 if size <= 10_000 else 5 if size <= 100_000 else 3


def ns_per_byte(action, text, runs):
    """Median ns per byte of `action(text)`. Calls shorter than about a millisecond are timed in batches; a
    call over half a second is timed once."""
    first = total_seconds(lambda: action(text))
    if first > 0.5:
        seconds = first
    else:
        repeat = max(1, int(1e-3 / max(first, 1e-7)))
        seconds = median_seconds(lambda: total_seconds(lambda: action(text), repeat), runs) / repeat
    return seconds / len(text.encode()) * 1e9


def digest(result):
    return hashlib.sha256(repr(result).encode()).hexdigest()[:16]


def measure(name, size):
    """One family at one size in this interpreter: ns per byte and a digest of the result, or the attribute that
    this build lacks. The call whose result is kept also builds the pattern before the timing."""
    family = BY_NAME[name]
    attribute, bind = CHECKS[family.check]
    if not hasattr(vk, attribute):
        return {"missing": attribute}
    action = bind(getattr(vk, attribute))
    text = family.make(size)
    result = digest(action(text))
    return {"ns_per_byte": ns_per_byte(action, text, runs_at(size)), "digest": result}


def serve():
    """The worker: one request a line on stdin ({"name", "size"}), one JSON line on stdout."""
    for line in sys.stdin:
        request = json.loads(line)
        print(json.dumps(measure(request["name"], request["size"])), flush=True)


class Worker:
    """This script's worker mode in another interpreter, started once for the whole run."""

    def __init__(self, python, script):
        command = [python, script, "--worker"]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def measure(self, name, size):
        self.process.stdin.write(json.dumps({"name": name, "size": size}) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise SystemExit(f"the worker stopped at {name!r}, {size} bytes")
        return json.loads(line)

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def timed(name, sizes, worker):
    """One family in this build and, with a worker, in the other: per build, the lowest ns per byte of the rounds
    at each size and the digests, or the attribute that the build lacks."""
    turns = {"now": {size: [] for size in sizes}, "before": {size: [] for size in sizes}}
    for _ in range(ROUNDS):
        for size in sizes:
            if worker:
                turns["before"][size].append(worker.measure(name, size))
            turns["now"][size].append(measure(name, size))
    joined = {}
    for build, by_size in turns.items():
        replies = [reply for size in sizes for reply in by_size[size]]
        if not replies:
            continue
        if "missing" in replies[0]:
            joined[build] = {"missing": replies[0]["missing"]}
            continue
        joined[build] = {"ns_per_byte": [min(r["ns_per_byte"] for r in by_size[size]) for size in sizes],
                         "digests": [by_size[size][0]["digest"] for size in sizes]}
    return joined.get("now"), joined.get("before")


def flatness(per_byte):
    return max(per_byte) / min(per_byte)


def size_label(size):
    return f"{size // 1_000_000} MB" if size % 1_000_000 == 0 else f"{size // 1000} KB"


def report(families, sizes, other_python, script):
    """Times every family, in the other interpreter too when given, and prints the table, the families slower
    than before by over 1.2x, those not flat within 2x, and any result that differs between the builds.

    With another interpreter, this process is first held to one CPU, which its worker inherits: the two builds
    take turns on the same CPU and meet the same load from the rest of the machine."""
    if other_python:
        os.sched_setaffinity(0, {max(os.sched_getaffinity(0))})
    worker = Worker(other_python, script) if other_python else None
    labels = [size_label(s) for s in sizes]
    width = max(len(f.name) for f in families) + 2
    print("\nNear-miss families: ns per byte" + (" (now = this build, before = " + other_python + ")"
                                                 if worker else ""))
    header = f"{'family':<{width}}" + "".join(f"{label:>9}" for label in labels) + f"{'flat':>7}"
    if worker:
        header += " |" + "".join(f"{label:>9}" for label in labels) + f"{'flat':>7}"
        header += " |" + "".join(f"{'x ' + label:>9}" for label in labels)
        print(f"{'':<{width}}{'now':<{9 * len(sizes) + 7}} | {'before':<{9 * len(sizes) + 6}} | now / before")
    print(header)
    slower, steep, disagreements, missing = [], [], [], []
    for family in families:
        now, before = timed(family.name, sizes, worker)
        line = f"{family.name:<{width}}" + "".join(f"{t:9.2f}" for t in now["ns_per_byte"])
        line += f"{flatness(now['ns_per_byte']):7.1f}"
        if flatness(now["ns_per_byte"]) > 2:
            steep.append((family.name, "now", flatness(now["ns_per_byte"])))
        if before and "missing" in before:
            missing.append((family.name, before["missing"]))
            line += " | " + f"{'absent: ' + before['missing']:<{9 * len(sizes) + 6}}"
        elif before:
            ratios = [n / b for n, b in zip(now["ns_per_byte"], before["ns_per_byte"])]
            line += " |" + "".join(f"{t:9.2f}" for t in before["ns_per_byte"])
            line += f"{flatness(before['ns_per_byte']):7.1f}"
            line += " |" + "".join(f"{r:9.2f}" for r in ratios)
            if max(ratios) > 1.2:
                slower.append((family.name, max(ratios)))
            if flatness(before["ns_per_byte"]) > 2:
                steep.append((family.name, "before", flatness(before["ns_per_byte"])))
            differing = [label for label, a, b in zip(labels, now["digests"], before["digests"]) if a != b]
            if differing:
                disagreements.append((family.name, differing))
        print(line, flush=True)
    if worker:
        worker.close()
        print("\nSlower than before by over 1.2x at some size:")
        for name, ratio in slower or [("none", 0)]:
            print(f"  {name}" + (f"  (up to {ratio:.2f}x)" if ratio else ""))
        print("Results that differ between the builds:")
        for name, differing in disagreements or [("none", [])]:
            print(f"  {name}" + (f"  (at {', '.join(differing)})" if differing else ""))
        for name, attribute in missing:
            print(f"  {name}: skipped, {attribute} is absent from the other build")
    print("ns per byte not flat within 2x across the sizes:")
    for name, build, ratio in steep or [("none", "", 0)]:
        print(f"  {name}" + (f"  ({build}: max / min {ratio:.1f})" if ratio else ""))
