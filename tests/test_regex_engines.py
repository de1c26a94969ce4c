"""Both engines of the regex layer, each forced in turn, against the dialect's own engine (flpc).

The C++ regex probe (tests/cpp/regex_probe.cpp, built with the C++ tests) runs one engine on request; the module
itself always lets the layer choose. Set VEXHOLD_REGEX_EXAMPLES to draw more cases than the CI default, and
VEXHOLD_REGEX_PROBE to use a probe other than the one scripts/test.sh builds.
"""
import json
import os
import pathlib
import subprocess

import pytest
from hypothesis import HealthCheck, assume, given, settings
from hypothesis import strategies as st

import regex_grammar
from regex_reference import reference, refusal_text

PROBE = pathlib.Path(
    os.environ.get("VEXHOLD_REGEX_PROBE", pathlib.Path(__file__).parent.parent / "build/cpp-tests/tests/cpp/regex_probe")
)


@pytest.fixture(scope="module")
def probe():
    if not PROBE.exists():
        pytest.fail(f"no regex probe at {PROBE}: build the C++ tests first (scripts/test.sh does)")
    process = subprocess.Popen([str(PROBE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding="utf-8")

    def ask(pattern, text, engine):
        process.stdin.write(json.dumps({"pattern": pattern, "text": text, "engine": engine}) + "\n")
        process.stdin.flush()
        return json.loads(process.stdout.readline())

    yield ask
    process.stdin.close()
    process.wait()


SIZE_LIMIT = "Compiled regex exceeds size limit"


def check_engines(probe, pattern, text):
    """Holds each engine to the dialect's answer; False when the case is one for the size tests instead."""
    expected = reference(pattern, text)
    for engine in ("linear", "pcre2"):
        reply = probe(pattern, text, engine)
        # How close the module's size estimate comes to the dialect's is the size tests' question, not this one's.
        if SIZE_LIMIT in reply.get("error", "") or (expected is None and SIZE_LIMIT in refusal_text(pattern)):
            return False
        assert ("error" in reply) == (expected is None), f"accept/refuse differs for {pattern!r}: {reply}"
        if expected is None or (engine == "pcre2" and not reply["pcre2"]):
            continue
        assert [tuple(span) for span in reply["spans"]] == expected, f"{engine} engine on {pattern!r} over {text!r}"
    return True


EXAMPLES = settings(max_examples=regex_grammar.EXAMPLES, deadline=None, derandomize=True, database=None,
                    suppress_health_check=list(HealthCheck))


@EXAMPLES
@given(regex_grammar.loop_patterns, regex_grammar.near_miss_texts)
def test_loops_and_quantifiers(probe, pattern, text):
    assume(check_engines(probe, pattern, text))


@EXAMPLES
@given(regex_grammar.patterns, regex_grammar.texts)
def test_the_whole_grammar(probe, pattern, text):
    assume(check_engines(probe, pattern, text))


# Where the dialect's automaton and a backtracking engine part ways, with the dialect's answers.
@pytest.mark.parametrize(
    "pattern, text, expected",
    [
        (r"(?:a?b*?)*", "ab", [(0, 1), (2, 2)]),
        (r"(?:x?a??)*", "xa", [(0, 1), (2, 2)]),
        (r"(?:a?b??)+b", "abb", [(0, 2), (2, 3)]),
        (r"(?:(?:a|b){0,}\W*?)*", "a-b", [(0, 1), (2, 3)]),
        (r"(a*)*", "b", [(0, 0), (1, 1)]),
        (r"(a|ab)(c|bcd)", "abcd", [(0, 4)]),
        (r"a*?", "aa", [(0, 0), (1, 1), (2, 2)]),
        (r"(?:a??){2}", "aa", [(0, 0), (1, 1), (2, 2)]),
        (r"(?:|a)*", "aa", [(0, 0), (1, 1), (2, 2)]),
        (r"(?:|a)+", "aa", [(0, 0), (1, 1), (2, 2)]),
        (r"(?:a|)*", "aa", [(0, 2)]),
        # PCRE2's JIT misses these.
        (r"(?:a|)x*a", "a", [(0, 1)]),
        (r"(?:\.|)[a-z]*\.com", "x .com", [(2, 6)]),
        (r"(x|)a*\b", "x\u00e9", [(0, 0), (3, 3)]),
    ],
)
def test_loop_cases(probe, pattern, text, expected):
    assert reference(pattern, text) == expected
    assert check_engines(probe, pattern, text)
