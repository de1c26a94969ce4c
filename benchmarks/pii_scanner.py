"""Speed of PiiScanner against Python's re with the same five patterns, then time against size on hard inputs.

First, construction: the time and peak memory of building a scanner from one large pattern, beside the dialect's
engine (flpc) compiling it, each in a process of its own (the rise of ru_maxrss over the process's size once the
pattern string is made). It runs before anything else, while this process is small: Linux hands a process's peak
on to the programs it starts. Both must accept or refuse alike; the families are repetitions of what matches only
the empty string, literals long enough to be refused for size, and an alternation of millions of one-character
branches, which with the assertion repeated a million times is also timed scanning 10 KB of prose.

Ordinary text is prose with a little personal data and some non-ASCII words. Before timing, the module's spans are
checked against re's (converted from characters to bytes): the patterns are written so that both dialects read
them alike on such text. re is timed producing character offsets, without that conversion, which favours it. The
ratios printed are re time / module time.

A scan for a literal that never occurs then shows what the text's characters cost: over text with non-ASCII
characters it should take about the time it takes over ASCII text of the same size (the str's UTF-8 form is not
checked again), and a scan with many matches of one long category holds that category once.

Near misses repeat almost-matches that make backtracking engines try many starts; the pathological families are
patterns that backtrack without bound on their texts (re would run for hours on most of them), checked against the
dialect's own engine (flpc) at the smallest size. Each line prints the time per byte at 10 KB, 100 KB and 1 MB,
which stays flat: each search is linear in its text, and on these families so is the whole scan.

Last, the speed of each engine of the regex layer on its own, PCRE2 and the linear matcher, forced through the
C++ regex probe that the C++ tests build (skipped without it).
"""

import json
import random
import re
import resource
import subprocess
import sys
import time
import tracemalloc

import flpc

import vexhold_kernel as vk

import references_path  # noqa: F401 - puts the package `references` on the import path
from references.byte_offsets import in_bytes
from references.regex import reference
from references.regex_probe import RegexProbe
from timing import median_seconds

PATTERNS = [
    ("email", r"\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b"),
    ("phone", r"\b\d{3}[-. ]\d{3}[-. ]\d{4}\b"),
    ("national_id", r"\b\d{3}-\d{2}-\d{4}\b"),
    ("card", r"\b(?:\d{4}[- ]?){3}\d{4}\b"),
    ("ipv4", r"\b(?:(?:25[0-5]|2[0-4]\d|1?\d?\d)\.){3}(?:25[0-5]|2[0-4]\d|1?\d?\d)\b"),
]

WORDS = (
    "the of and to in a is that for it as was with be by on not he this are or his from at which but have an they "
    "you were her she there been one all we their has would when if so no more out up into do said could what who "
    "them only than other new some time these two may then first any like now my such make over our even most me "
    "state after also made many before must through back years where much your way well down should because each "
    "just those people how too little world very still own see men work long here get both between life being under"
).split()
NON_ASCII = ["café", "naïve", "Zürich", "Łódź", "Ελλάδα", "東京", "résumé", "São", "Paulo", "Ærøskøbing"]
PERSONAL = ["jane.doe@example.com", "555-123-4567", "123-45-6789", "4111 1111 1111 1111", "192.168.0.1"]

NEAR_MISSES = {
    "email": "a.b-c",          # one long run of word starts, then an '@' with no domain
    "email, many @": "ab@cd.",
    "phone": "555-123-456 ",
    "national_id": "123-45-678 ",
    "card": "4111 1111 1111 111 ",
    "ipv4": "1.22.133.1234 ",
    "all, digits": "1",
}
NEAR_MISS_TAIL = {"email": "@x"}

SIZES = (10_000, 100_000, 1_000_000)

# (name, pattern, repeated unit[, tail]): each pattern makes a backtracking engine retry without bound on its text.
PATHOLOGICAL = [
    ("nested loop", r"(?:\w+\s?)+$", "a" * 30 + "!"),
    ("loop to end", r"^(\w+\s?)*$", "the quick brown fox jumps over the lazy dog while seven wizards quietly hum!"),
    ("lazy dots", r"(?i)earth.*?population.*?(\d+)\s*(billion|million)", "earth population 5 "),
    ("alternation", r"(a|aa)*[cd]", "a" * 32 + "b c "),
    ("email, a@", r"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}", "a@"),
    ("email, chat", r"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}", "@user42 see you soon "),
    ("run to anchor", r"[a-z]*[0-9]@x", "a", "@x"),
    ("words, no x", r"(?:\w+\s){0,200}x", "the quick brown fog jumps over the lazy dog "),
    ("Greek run", r"(?i)[[\p{Greek}\p{Cyrillic}]&&\p{L}]{2,}\d", "\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8\u03b9\u03ba"),
]


def ordinary_text(size, seed=7):
    rnd = random.Random(seed)
    words, length = [], 0
    while length < size:
        roll = rnd.random()
        word = rnd.choice(PERSONAL) if roll < 0.002 else rnd.choice(NON_ASCII) if roll < 0.07 else rnd.choice(WORDS)
        if rnd.random() < 0.05:
            word = str(rnd.randint(0, 2024))
        if rnd.random() < 0.07:
            word += "."
        words.append(word)
        length += len(word.encode()) + 1
    return " ".join(words)


def in_bytes_of(unit, size):
    """`unit` repeated to `size` bytes of UTF-8, cut before any character that would pass it."""
    return (unit * (size // len(unit.encode()) + 1)).encode()[:size].decode(errors="ignore")


def absent_literal_lines():
    """Time per byte of a scan for an absent literal over ASCII, ordinary and all non-ASCII text of equal size."""
    absent = vk.PiiScanner([("absent", "zzqqxx")])
    size = 1_000_000
    texts = {
        "ASCII": in_bytes_of(" ".join(WORDS) + " ", size),
        "ordinary": ordinary_text(size),
        "non-ASCII": in_bytes_of(" ".join(NON_ASCII) + " ", size),
    }
    per_byte = {}
    for name, text in texts.items():
        assert absent.scan(text) == []
        per_byte[name] = median_seconds(lambda: absent.scan(text), 50) / len(text.encode())
    print(f"{'absent literal':>14} " + " ".join(f"{name:>10}" for name in texts) + f" {'worst / ASCII':>14}")
    print(f"{'1 MB':>14} " + " ".join(f"{t * 1e9:>8.3f}ns" for t in per_byte.values())
          + f" {max(per_byte.values()) / per_byte['ASCII']:>13.1f}x")


def many_matches_line():
    """Memory of a scan's result with 20,000 matches of one 10 KB category."""
    category = "c" * 10_000
    scanner = vk.PiiScanner([(category, "a")])
    text = "a " * 20_000
    tracemalloc.start()
    found = scanner.scan(text)
    held = tracemalloc.get_traced_memory()[1]
    tracemalloc.stop()
    assert len(found) == 20_000 and all(m[0] is found[0][0] for m in found)
    copies = len(found) * len(category)
    print(f"{'many matches':>14} {len(found)} matches of a {len(category) // 1000} KB category: result "
          f"{held / 1e6:.1f} MB (a category per match would be {copies / 1e6:.0f} MB)")


def one_char_branches(count):
    """An alternation of `count` one-character branches, ASCII letters and CJK ideographs in turn."""
    return "|".join(chr(0x4E00 + k % 20_000) if k % 2 else chr(ord("a") + k % 26) for k in range(count))


# (label, pattern maker, scanned): each is built in a process of its own; a scanned one also scans SCAN_TEXT there.
CONSTRUCTION = [
    *[(f"(?:){{{n // 1000}k}}", lambda n=n: f"(?:){{{n}}}", False) for n in (10_000, 20_000, 40_000, 80_000, 320_000)],
    ("(?:a{0}){80000}", lambda: "(?:a{0}){80000}", False),
    ("(?:(?:){100}){800}", lambda: "(?:(?:){100}){800}", False),
    ("(?:){10000000}", lambda: "(?:){10000000}", False),
    (r"\b{2700000}", lambda: r"\b{2700000}", False),
    (r"(?:\b){4294967295}", lambda: r"(?:\b){4294967295}", False),
    (r"\b{1000000}", lambda: r"\b{1000000}", True),
    *[(f"literal {n // 1_000_000}M", lambda n=n: "a" * n, False) for n in (5_000_000, 8_000_000, 16_000_000)],
    ("2M 1-char branches", lambda: one_char_branches(2_000_000), True),
]
SCAN_TEXT = ordinary_text(10_000)


def build_in_this_process(label, peer):
    """Builds one CONSTRUCTION pattern here with the module or with flpc (`peer`) and prints what it cost as JSON."""
    _, make, scanned = next(entry for entry in CONSTRUCTION if entry[0] == label)
    pattern = make()
    baseline = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    start = time.perf_counter()
    try:
        built = flpc.compile(pattern) if peer else vk.PiiScanner([("x", pattern)])
        outcome = "accepted"
    except ValueError as refusal:
        built, outcome = None, str(refusal)
    seconds = time.perf_counter() - start
    peak_mib = (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - baseline) / 1024
    reply = {"seconds": seconds, "peak_mib": peak_mib, "outcome": outcome}
    if scanned and built is not None:
        start = time.perf_counter()
        if peer:
            spans = in_bytes(SCAN_TEXT, [(m.start(0), m.end(0)) for m in flpc.finditer(built, SCAN_TEXT)])
        else:
            spans = [(begin, end) for _, begin, end in built.scan(SCAN_TEXT)]
        reply.update(scan_seconds=time.perf_counter() - start, spans=spans)
    print(json.dumps(reply))


def built_elsewhere(label, peer):
    command = [sys.executable, __file__, "--build", label] + (["--peer"] if peer else [])
    return json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)


def construction_lines():
    print(f"{'construction':>20} {'module':>9} {'peak':>9} {'flpc':>9} {'peak':>9} {'outcome':>9}"
          f" {'10 KB scan':>10} {'flpc':>9}")
    for label, _, scanned in CONSTRUCTION:
        module, peer = built_elsewhere(label, False), built_elsewhere(label, True)
        assert module["outcome"] == peer["outcome"], f"module and flpc disagree on building {label}"
        assert module.get("spans") == peer.get("spans"), f"module and flpc disagree on scanning with {label}"
        outcome = "accepted" if module["outcome"] == "accepted" else "refused"
        line = (f"{label:>20} {module['seconds']:>8.3f}s {module['peak_mib']:>6.0f}MiB {peer['seconds']:>8.3f}s"
                f" {peer['peak_mib']:>6.0f}MiB {outcome:>9}")
        if scanned:
            line += f" {module['scan_seconds'] * 1e3:>8.2f}ms {peer['scan_seconds'] * 1e3:>7.2f}ms"
        print(line)


def near_miss_text(name, size):
    unit = NEAR_MISSES[name]
    return (unit * (size // len(unit) + 1))[:size] + NEAR_MISS_TAIL.get(name, "")


def re_scan(compiled, text):
    return [(category, m.start(), m.end()) for category, pattern in compiled for m in pattern.finditer(text)]


def main():
    construction_lines()
    print()

    scanner = vk.PiiScanner(PATTERNS)
    compiled = [(category, re.compile(pattern)) for category, pattern in PATTERNS]

    print(f"{'ordinary text':>14} {'module':>10} {'re':>10} {'ratio':>8} {'matches':>8}")
    for size in SIZES:
        text = ordinary_text(size)
        found = scanner.scan(text)
        assert found == in_bytes(text, re_scan(compiled, text)), "module and re disagree"
        runs = max(5, 3_000_000 // size)
        module = median_seconds(lambda: scanner.scan(text), runs)
        peer = median_seconds(lambda: re_scan(compiled, text), max(3, runs // 10))
        print(f"{size:>12} B {module * 1e3:>8.2f}ms {peer * 1e3:>8.2f}ms {peer / module:>7.1f}x {len(found):>8}")

    print()
    absent_literal_lines()
    many_matches_line()

    print()
    print(f"{'near miss':>14} " + " ".join(f"{size:>10} B" for size in SIZES) + f" {'1 MB / 10 KB':>13}")
    for name in NEAR_MISSES:
        patterns = PATTERNS if name.startswith("all") else [p for p in PATTERNS if name.startswith(p[0])]
        near = vk.PiiScanner(patterns)
        times = []
        for size in SIZES:
            text = near_miss_text(name, size)
            times.append(median_seconds(lambda: near.scan(text), 3))
        print(f"{name:>14} " + " ".join(f"{t * 1e3:>10.2f}ms" for t in times) + f" {times[-1] / times[0]:>12.0f}x")

    print()
    print(f"{'pathological':>14} " + " ".join(f"{size:>8} B" for size in SIZES) + f" {'1 MB / 10 KB':>13}")
    for name, pattern, unit, *tail in PATHOLOGICAL:
        scanner = vk.PiiScanner([(name, pattern)])
        per_byte = []
        for size in SIZES:
            text = (unit * (size // len(unit) + 1))[:size] + "".join(tail)
            if size == SIZES[0]:
                found = [(start, end) for _, start, end in scanner.scan(text)]
                assert found == reference(pattern, text), f"module and the dialect's engine disagree on {name}"
            per_byte.append(median_seconds(lambda: scanner.scan(text), 3) / len(text.encode()))
        print(f"{name:>14} " + " ".join(f"{t * 1e9:>7.1f}ns" for t in per_byte) + f" {per_byte[-1] / per_byte[0]:>12.1f}x")

    try:
        probe = RegexProbe()
    except FileNotFoundError as missing:
        print(f"\n{missing}; engine speeds skipped")
        return
    text = ordinary_text(1_000_000)
    print()
    print(f"{'1 MB ordinary':>14} {'PCRE2':>10} {'linear':>10}")
    for name, pattern in PATTERNS:
        replies = [probe.ask(pattern, text, engine, repeat=3) for engine in ("pcre2", "linear")]
        assert replies[0]["spans"] == replies[1]["spans"], f"the engines disagree on {name}"
        size = len(text.encode())
        print(f"{name:>14} " + " ".join(f"{r['seconds'] / size * 1e9:>7.1f}ns/B" for r in replies))
    probe.close()


if __name__ == "__main__":
    if sys.argv[1:2] == ["--build"]:
        build_in_this_process(sys.argv[2], "--peer" in sys.argv)
    else:
        main()
