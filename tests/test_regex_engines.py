"""Both engines of the regex layer, each forced in turn through the C++ regex probe, against the dialect's own
engine (flpc); and, through the module, patterns that once broke the scanner's promises and drawn patterns whose
scans hand over from PCRE2 to the linear matcher midway.

Set VEXHOLD_REGEX_EXAMPLES to draw more cases than the CI default.
"""
import pytest
from hypothesis import given

import vexhold_kernel as vk

from references import regex_grammar
from references.regex import reference
from references.regex_probe import RegexProbe


@pytest.fixture(scope="module")
def probe():
    try:
        client = RegexProbe()
    except FileNotFoundError as missing:
        pytest.fail(str(missing))
    yield client.ask
    client.close()


def check_engines(probe, pattern, text):
    """Holds each engine to the dialect's answer: the same refusal, or the same spans."""
    expected = reference(pattern, text)
    for engine in ("linear", "pcre2"):
        reply = probe(pattern, text, engine)
        assert ("error" in reply) == (expected is None), f"accept/refuse differs for {pattern!r}: {reply}"
        if expected is None or (engine == "pcre2" and not reply["pcre2"]):
            continue
        assert [tuple(span) for span in reply["spans"]] == expected, f"{engine} engine on {pattern!r} over {text!r}"


@regex_grammar.differential_run()
@given(regex_grammar.loop_patterns, regex_grammar.near_miss_texts)
def test_loops_and_quantifiers(probe, pattern, text):
    check_engines(probe, pattern, text)


@regex_grammar.differential_run()
@given(regex_grammar.patterns, regex_grammar.texts)
def test_the_whole_grammar(probe, pattern, text):
    check_engines(probe, pattern, text)


@regex_grammar.differential_run()
@given(regex_grammar.assertion_cases)
def test_assertions_after_optional_pieces(probe, case):
    pattern, texts = case
    for text in texts:
        check_engines(probe, pattern, text)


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
        # Leftmost start, which the reference engine misses when it searches back from the final literal.
        (r"(?:a|.aa)a", "x-aaa", [(1, 5)]),
    ],
)
def test_loop_cases(probe, pattern, text, expected):
    assert reference(pattern, text) == expected
    check_engines(probe, pattern, text)


# A repetition of what matches only the empty string is that thing once (or not at all): PCRE2 can run it, and
# neither engine loops over it.
@pytest.mark.parametrize(
    "pattern, text",
    [
        (r"\b{1000000}", "ab c"),
        (r"(?:\b?)*x|(?:\B)+?y", "x yxy"),
        (r"(?:$|\b){2,5}a", "a ba"),
        (r"(?m)(?:^|$)*\w", "a\nb"),
        (r"(?:(){2}\b)+", "ab"),
        (r"(?:(?:){100}){800}c", "cc"),
    ],
)
def test_repetitions_of_the_empty_string(probe, pattern, text):
    assert probe(pattern, text, "pcre2")["pcre2"]
    check_engines(probe, pattern, text)


def spans(pattern, text):
    return [(start, end) for _, start, end in vk.PiiScanner([("c", pattern)]).scan(text)]


SENTENCE = "the quick brown fox jumps over the lazy dog while seven wizards quietly hum!"


# Patterns that once broke a promise of the scanner (wrong spans, refused, too slow, a fault), through the module.
@pytest.mark.parametrize(
    "pattern, text",
    [
        # Accepted by the dialect, too large for PCRE2 once written out.
        (r"(?i)\p{L}{12}", "abcdefghijklmn"),
        (r"(?i)(?:\pL\pN){15}", "a1" * 16),
        (r"(a){10000}", "a" * 10_001),
        (r"(?i)a{9000}", "aA" * 4_600),
        (r"(?:a|b){6000}", "ab" * 3_001),
        (r"x{1,70000}", "x" * 70_001),
        (r"\b{260}a", " a"),
        # Backtracking without bound on short texts.
        (r"(?:\w+\s?)+$", "a" * 30 + "!"),
        (r"^(\w+\s?)*$", SENTENCE),
        (r"(?i)earth.*?population.*?(\d+)\s*(billion|million)", "earth population 5 " * 526),
        # Case variants of a character: U+1FBE, U+0345, U+0399 and U+03B9 are one another's.
        (r"(?i)\x{1FBE}", "\u0345\u0399\u03b9\u1fbe"),
        ("(?i)\u03b9\u03b9", "\u0345\u0399\u03b9\u1fbe"),
        # Translations PCRE2 cannot compile ("lookbehind is too complicated").
        (r"(?Rm)" + "^" * 1001, "a\r\nb"),
        ("|".join([r"\b"] * 1001), "ab c"),
        ("|".join(rf"\bword{i}\b" for i in range(10_000)), "a word17 word9999x word9999"),
        # Nested quantifiers, built in time and memory linear in their number.
        ("a" + "*" * 22, "aab"),
        ("a" + "*" * 250, "aab"),
        # An assertion after an optional piece, at a position the linear matcher skipped to: it once kept the
        # assertion's failure at the position it skipped from.
        (r"(?:y?)*z|(?mR)\r?^K", "\r\nK"),
        (r"(?:y?)*z|(?-u)\s??\b{end-half}\u00e9", "\nkabk\u00e9"),
        (r"()*\u2604|1?\b1", "a1a 1"),
        # Runs before an anchor character: long ones go to the linear matcher one search at a time, short ones
        # are tried start by start on PCRE2.
        (r"[a-z]*[0-9]@x", "a" * 100 + "1@x b9@x " + "a" * 70 + "@x c1@x"),
        # The same, after PCRE2's backtracking on the run of a hands the scan over midway.
        (r"(?:a|aa)*c|-?\b\d+", "total: 12 - 3 and " + "a" * 40 + " x- 7 and -8 9- 10"),
    ],
)
def test_reported_patterns(pattern, text):
    assert spans(pattern, text) == reference(pattern, text)


# A search first looks for the bytes that every match holds (one byte, or either case of a letter); only what every
# branch and every required repetition holds may be taken as such.
@pytest.mark.parametrize(
    "pattern, text",
    [
        (r"a(?:x|yx)b", "ab axb ayxb ayb"),
        (r"(?:q)?z|y", "z y qz"),
        (r"(?:ab)*c|(?:d{0}e)", "c abc e"),
        (r"(?i)k", "K\u212ak"),
        (r"\u00e9+|\x{212A}{2}", "e\u00e9\u00e9 \u212a\u212a"),
        (r"b|ab", "b ab ab"),
        (r"(?i)(?:of|to)\d", "OF1 To2 oF3 t4"),
        (r"[ab]c|[ba]d", "ac bc cc bd"),
        (r"(?i)xo", "o" * 50 + "XO xo X"),
        (r"(?:\w+\s){0,200}x", "the quick brown fog jumps over the lazy dog " * 30 + "x"),
    ],
)
def test_a_byte_every_match_holds_is_looked_for_first(pattern, text):
    assert spans(pattern, text) == reference(pattern, text)


def test_a_costly_pattern_keeps_the_spans_of_the_others():
    scanner = vk.PiiScanner([("digit", r"\d"), ("costly", r"(?i)earth.*?population.*?(\d+)\s*(billion|million)")])
    text = "earth population 5 " * 526
    assert scanner.scan(text) == [("digit", k, k + 1) for k in range(17, len(text), 19)]


@pytest.mark.parametrize(
    "pattern, unit, repeat, first",
    [
        (r"(a|aa)*[cd]", "a" * 32 + "b c ", 1000, (34, 35)),
        (r"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}", "a@", 500_000, None),
    ],
)
def test_texts_that_make_a_backtracking_engine_retry(pattern, unit, repeat, first):
    found = spans(pattern, unit * repeat)
    assert found[:1] == ([first] if first else []) and len(found) == (repeat if first else 0)


def test_text_checks_never_raise_on_a_long_figure():
    # A match of more than 8 MiB: beyond PCRE2's stack, finished by the linear matcher.
    assert vk.rust_verify_numeric("total " + "1" * 8_500_000, 2025)[2] is True
    claims, highest, stale = vk.rust_score_temporal_freshness("population " + "1" * 8_500_000)
    assert stale and highest == 0.6000000000000001 and claims[0][1] == "statistic"


# The scanner's search hands over to the linear matcher midway. On the run of a, the costly first branch makes
# PCRE2 give up, and the linear matcher finishes the scan from there; before the @, the run is too long for PCRE2
# to try start by start, so the linear matcher makes that one search and PCRE2 the next.
@regex_grammar.differential_run()
@given(regex_grammar.pcre2_assertion_cases)
def test_assertions_after_optional_pieces_across_a_hand_over(case):
    pattern, texts = case
    middle = len(texts) // 2
    text = "".join(texts[:middle]) + "a" * 70 + "@" + "".join(texts[middle:])
    patterns = [("costly", "(?:a|aa)*c|" + pattern), ("run", f"(?:{pattern})[a-z]*@")]
    expected = [reference(p, text) for _, p in patterns]
    if None in expected:
        with pytest.raises(ValueError):
            vk.PiiScanner(patterns)
        return
    assert vk.PiiScanner(patterns).scan(text) == [
        (category, start, end) for (category, _), found in zip(patterns, expected) for start, end in found
    ]
