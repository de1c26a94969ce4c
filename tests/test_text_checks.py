"""Text checks: arithmetic, sentences and chunks, flagged spans, suspicious Unicode."""
import math
import threading

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import vexhold_kernel as vk

NAN = math.nan
INF = math.inf
U64_MAX = 2**64 - 1


def same_bits(a, b):
    """Equal values with equal signs (so -0.0 differs from 0.0), NaN equal to NaN."""
    return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1.0, a) == math.copysign(1.0, b))


# ---- arithmetic ---------------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "expr, expected",
    [
        ("2 + 3 * 4", 14.0), ("(2 + 3) * 4", 20.0), ("12 × 3 + 4", 40.0), ("10 ÷ 4", 2.5), ("2·3", 6.0),
        ("2 - 3 - 4", -5.0), ("8 / 2 / 2", 2.0),
        ("1,000 + 1", 1001.0), ("1,2,3", 123.0), (".5 + 5.", 5.5), ("1.2.3", NAN), (".", NAN), (",5", NAN),
        ("-(1 + 2)", -3.0), ("--4", 4.0), ("+4", NAN), ("2 * -3", -6.0), ("-2 * 3", -6.0),
        ("", NAN), ("   ", NAN), ("2 +", NAN), ("(1 + 2", NAN), ("(1 + 2))", NAN), ("2 3", NAN), ("2(3)", NAN),
        ("()", NAN), ("-", NAN), (")", NAN),
        ("1/0", NAN), ("-1/0", NAN), ("0/0", NAN), ("1/(1/0)", 0.0), ("0 * -1", -0.0),
        ("2^3", NAN), ("3%", NAN), ("1e3", NAN), ("x + 1", NAN), ("2 + 2 = 4", NAN), ("5 \u2212 3", NAN),
        ("1\u00a0+\t2", 3.0), ("1\u3000+\u20282", 3.0), ("1\u200b+2", NAN),
        ("9" * 400, NAN), ("1 / " + "9" * 400, 0.0), ("0." + "0" * 400 + "1 + 1", 1.0),
    ],
)
def test_eval_arithmetic(expr, expected):
    assert same_bits(vk.rust_eval_arithmetic(expr), expected)


LIMIT = 1000  # nesting levels ("(" and unary "-") an expression may open at once


@pytest.mark.parametrize(
    "expr, expected",
    [
        ("(" * LIMIT + "7" + ")" * LIMIT, 7.0),
        ("(" * (LIMIT + 1) + "7" + ")" * (LIMIT + 1), NAN),
        ("-" * LIMIT + "7", 7.0),
        ("-" * (LIMIT + 1) + "7", NAN),
        ("(-" * (LIMIT // 2) + "7" + ")" * (LIMIT // 2), 7.0),
        # Levels close as they end, so long flat or sequential expressions are not limited.
        (" + ".join(["(((-1)))"] * 100_000), -100_000.0),
        ("-1 * " * 100_000 + "1", 1.0),
        ("(" * 1_000_000 + "1" + ")" * 1_000_000, NAN),
        ("-" * 1_000_000 + "1", NAN),
    ],
)
def test_eval_arithmetic_nesting_is_bounded(expr, expected):
    assert same_bits(vk.rust_eval_arithmetic(expr), expected)


def test_eval_arithmetic_nesting_does_not_use_the_call_stack():
    """The deepest accepted expression runs on a thread with a small stack."""
    results = []
    previous = threading.stack_size(128 * 1024)
    try:
        worker = threading.Thread(target=lambda: results.extend([
            vk.rust_eval_arithmetic("(" * LIMIT + "1" + ")" * LIMIT),
            vk.rust_eval_arithmetic("(-" * (LIMIT // 2) + "2" + ")" * (LIMIT // 2)),
        ]))
        worker.start()
        worker.join()
    finally:
        threading.stack_size(previous)
    assert results == [1.0, 2.0]


WRITTEN_OPERATORS = {"+": ["+"], "-": ["-"], "*": ["*", "\u00d7", "\u00b7"], "/": ["/", "\u00f7"]}
SPACES = ["", " ", "\t", "\u00a0", "\u3000", "\u2028"]


@st.composite
def arithmetic_expressions(draw, depth=0):
    """An expression in Python's syntax with float literals, and the same expression in the other written forms."""
    kind = draw(st.sampled_from(["number"] if depth > 3 else ["number", "binary", "group", "negate"]))
    if kind == "number":
        whole, fraction = draw(st.integers(0, 10**6)), draw(st.integers(0, 999))
        literal = draw(st.sampled_from([f"{whole}.{fraction}", f"{whole}.", f".{fraction}"]))
        return literal, literal
    space = draw(st.sampled_from(SPACES))
    if kind == "group":
        plain, written = draw(arithmetic_expressions(depth + 1))
        return f"({plain})", f"({space}{written}{space})"
    if kind == "negate":
        plain, written = draw(arithmetic_expressions(depth + 1))
        return f"-{plain}", f"-{space}{written}"
    (left, left_written), (right, right_written) = (draw(arithmetic_expressions(depth + 1)) for _ in range(2))
    op = draw(st.sampled_from("+-*/"))
    written_op = draw(st.sampled_from(WRITTEN_OPERATORS[op]))
    return f"{left} {op} {right}", f"{left_written}{space}{written_op} {right_written}"


@settings(max_examples=400, deadline=None)
@given(arithmetic_expressions())
def test_eval_arithmetic_matches_python(pair):
    plain, written = pair
    try:
        expected = eval(plain, {"__builtins__": {}})  # noqa: S307 - digits, operators and parentheses only
    except ZeroDivisionError:
        return
    expected = float(expected)
    if not math.isfinite(expected):
        expected = NAN
    assert same_bits(vk.rust_eval_arithmetic(plain), expected)
    assert same_bits(vk.rust_eval_arithmetic(written), expected)


# ---- sentences ----------------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "text, expected",
    [
        ("", []),
        ("  \n\u3000", []),
        ("Hello world", ["Hello world"]),
        ("Dr. Smith arrived. He sat down.", ["Dr. Smith arrived.", "He sat down."]),
        ("It costs 3.50 today. Really?  Yes!", ["It costs 3.50 today.", "Really?", "Yes!"]),
        ("See (e.g. this) case.", ["See (e.g. this) case."]),
        ('He said "Stop!" and left.', ['He said "Stop!" and left.']),
        ("Line one.\nLine two", ["Line one.", "Line two"]),
        ("It ended.) Then more.", ["It ended.) Then more."]),
        ("Ask (Dr. Who) now. Mr.Smith. done", ["Ask (Dr. Who) now.", "Mr.Smith.", "done"]),
        ("Made in the U.\u212a. today. Fine", ["Made in the U.\u212a. today.", "Fine"]),  # Kelvin sign lowers to k
        ("PROF. X, CORP. Y. Z", ["PROF. X, CORP. Y.", "Z"]),
        ("a\u00a0\u00a0b.\u2029c", ["a b.", "c"]),
        ("x.\u200by", ["x.\u200by"]),  # a zero-width space is not whitespace
    ],
)
def test_split_sentences(text, expected):
    assert vk.rust_split_sentences(text) == expected


# ---- chunks -------------------------------------------------------------------------------------------------

A, B, C = "a" * 40, "b" * 40, "c" * 40  # 11 estimated tokens each


@pytest.mark.parametrize(
    "sentences, budget, overlap, expected",
    [
        ([], 0, 0.0, [""]),
        ([], 100, 0.5, [""]),
        ([], 100, NAN, [""]),
        ([A, B, C], 25, 0.5, [f"{A} {B}", f"{B} {C}", C]),
        ([A, B, C], 25, 0.0, [f"{A} {B}", f"{B} {C}"]),
        ([A, B, C], 0, 0.0, [A, f"{A} {B}", f"{B} {C}"]),
        ([A, B, C], 0, 0.5, [A, B, C]),
        ([A, B, C], 1000, 0.0, [f"{A} {B} {C}"]),
        ([A, B, C], 1000, 0.5, [f"{A} {B} {C}", f"{B} {C}", C]),  # step floor(0.5 x 3) = 1
        ([A, B, C], 1000, 0.3, [f"{A} {B} {C}", C]),  # step floor(0.7 x 3) = 2
        ([A, B, C], 22, 1.0, [f"{A} {B}", f"{B} {C}", C]),
        ([A, B, C], 22, 7.5, [f"{A} {B}", f"{B} {C}", C]),
        (["x" * 400], 1, 0.5, ["x" * 400]),
        (["", "b"], 100, 0.0, [" b"]),
        (["é" * 4], 2, 0.0, ["é" * 4]),
    ],
)
def test_build_chunks(sentences, budget, overlap, expected):
    assert vk.rust_build_chunks(sentences, budget, overlap) == expected


@pytest.mark.parametrize("overlap", [INF, -INF, NAN, 1e308, 5e-324])
@pytest.mark.parametrize("budget", [0, U64_MAX])
def test_build_chunks_extreme_arguments(budget, overlap):
    """Infinite, NaN and tiny overlaps and the largest budget follow the rules for their saturated values."""
    result = vk.rust_build_chunks([A, B, C], budget, overlap)
    if budget == U64_MAX:
        # Every window reaches the end; a ratio near 0 advances by the whole window, 1 or more by one.
        expected = {INF: 3, 1e308: 3, 5e-324: 1}.get(overlap, 1)
        assert len(result) == expected and result[0] == f"{A} {B} {C}"
    else:
        expected = [A, B, C] if overlap > 0 else [A, f"{A} {B}", f"{B} {C}"]
        assert result == expected


# ---- flagged spans ------------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "offsets, scores, response, threshold, expected",
    [
        ([(0, 5), (6, 11)], [0.9, 0.8], "hello world", 0.5, ([(0, 11, 0.9)], 2, 0.9)),
        ([(0, 5), (6, 11)], [0.9, 0.8], "hello,world", 0.5, ([(0, 5, 0.9), (6, 11, 0.8)], 2, 0.9)),
        ([(0, 5), (6, 11)], [0.2, 0.3], "hello world", 0.5, ([], 0, 0.3)),
        ([(0, 5), (6, 11)], [-0.2, -0.3], "hello world", 0.5, ([], 0, 0.0)),
        ([], [], "hello", 0.5, ([], 0, 0.0)),
        ([(5, 5), (7, 6)], [0.9, 0.9], "hello world", 0.5, ([], 0, 0.9)),
        # A later span that ends inside the current one keeps the current end.
        ([(0, 10), (2, 5)], [0.6, 0.9], "abcdefghijkl", 0.5, ([(0, 10, 0.9)], 2, 0.9)),
        ([(0, 2), (1, 4), (4, 6)], [0.5, 0.7, 0.6], "abcdef", 0.5, ([(0, 6, 0.7)], 3, 0.7)),
        # Offsets count code points: "é" is one, and the gap [2, 4) is two no-break spaces.
        ([(0, 2), (4, 6)], [0.9, 0.9], "é!\u00a0\u00a0xy", 0.5, ([(0, 6, 0.9)], 2, 0.9)),
        ([(0, 2), (4, 6)], [0.9, 0.9], "é!\u00a0\u200bxy", 0.5, ([(0, 2, 0.9), (4, 6, 0.9)], 2, 0.9)),
        ([(0, 1), (3, 4)], [0.9, 0.9], "a\x1c\x1fb", 0.5, ([(0, 4, 0.9)], 2, 0.9)),
        # Negative ends are counted, never reported; out-of-range offsets only shorten the gap test.
        ([(-5, -2), (1, 3)], [0.9, 0.8], "abcdef", 0.5, ([(1, 3, 0.8)], 2, 0.9)),
        ([(-5, -2)], [0.9], "abcdef", 0.5, ([], 1, 0.9)),
        ([(0, 3), (50, 60)], [0.9, 0.8], "abc", 0.5, ([(0, 60, 0.9)], 2, 0.9)),
        ([(2, 4), (-3, 1)], [0.9, 0.8], "abcdef", 0.5, ([(2, 4, 0.9)], 2, 0.9)),
        # NaN: a NaN score flags its span but never raises the highest; a NaN threshold flags every span.
        ([(0, 2), (2, 4)], [NAN, 0.1], "abcd", 0.5, ([(0, 2, NAN)], 1, 0.1)),
        ([(0, 2), (3, 4)], [0.1, 0.2], "ab d", NAN, ([(0, 4, 0.2)], 2, 0.2)),
        # Extra entries of the longer list are ignored.
        ([(0, 2), (3, 4)], [0.9], "ab d", 0.5, ([(0, 2, 0.9)], 1, 0.9)),
    ],
)
def test_merge_flagged_spans(offsets, scores, response, threshold, expected):
    merged, flagged, highest = vk.rust_merge_flagged_spans(offsets, scores, response, threshold)
    expected_merged, expected_flagged, expected_highest = expected
    assert [(s, e) for s, e, _ in merged] == [(s, e) for s, e, _ in expected_merged]
    assert all(same_bits(a[2], b[2]) for a, b in zip(merged, expected_merged))
    assert (flagged, highest) == (expected_flagged, expected_highest)


@settings(max_examples=300, deadline=None)
@given(st.lists(st.tuples(st.integers(0, 30), st.integers(0, 30), st.floats(0, 1)), max_size=12),
       st.text(alphabet="ab \u00a0é", max_size=30))
def test_merged_spans_cover_every_flagged_character(spans, response):
    spans = sorted(spans)
    merged, _, _ = vk.rust_merge_flagged_spans([(s, e) for s, e, _ in spans], [x for _, _, x in spans],
                                               response, 0.5)
    covered = {i for s, e, _ in merged for i in range(s, e)}
    assert all(set(range(s, e)) <= covered for s, e, x in spans if x >= 0.5)


def test_merge_flagged_spans_argument_shapes():
    with pytest.raises(ValueError, match="expected tuple of length 2, but got tuple of length 3"):
        vk.rust_merge_flagged_spans([(0, 1, 2)], [0.5], "ab", 0.5)
    with pytest.raises(OverflowError):
        vk.rust_merge_flagged_spans([(0, 2**63)], [0.5], "ab", 0.5)


# ---- suspicious Unicode -------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "text, expected",
    [
        ("", False),
        ("abc", False),
        ("abc\u200b", True),
        ("a" * 17 + "\u200b" * 3, False),  # exactly 0.15 is not above
        ("a" * 16 + "\u200b" * 3, True),
        ("\t\n\r" * 10, False),
        ("\u00a0" * 10, False),
        ("\x00\x1f", True), ("\x7f\x9f", True), ("\u202a\u202e", True), ("\u2060\u2069", True),
        ("\U000e0001\U000e007f", True), ("\ufff0\uffff", True), ("\U000f0000\U0010fffd", True),
        # The neighbours of every range are ordinary characters.
        ("\x20\x7e\xa0\u200a\u2010\u2029\u202f\u205f\u206a\ufeff\uffef", False),
        ("\U000e0000\U000e0080\U000effff\U000ffffe\U0010fffe\ue000\uf8ff", False),
        ("é" * 5 + "\x01", True),  # 1 of 6 code points (1 of 11 bytes)
    ],
)
def test_has_suspicious_unicode(text, expected):
    assert vk.rust_has_suspicious_unicode(text) is expected
