"""Text checks: numeric claims, arithmetic, sentences and chunks, reasoning steps, flagged spans, fallacies, task
type, temporal freshness and suspicious Unicode."""
import math
import threading

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import vexhold_kernel as vk

from references import text_checks as reference
from references.floats import INF, NAN, U64_MAX, same_bits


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
        ("one  two\tthree. four five", ["one two three.", "four five"]),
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


# ---- numeric claims -----------------------------------------------------------------------------------------

def issue(category, message, severity, evidence):
    return (category, message, severity, evidence)


ARABIC_100 = "\u0661\u0660\u0660"  # 100 in Arabic-Indic digits, which \d matches


@pytest.mark.parametrize(
    "text, current_year, expected",
    [
        ("", 2025, (0, [], True)),
        ("   \n", 2025, (0, [], True)),
        ("grew by 50% from 100 to 150", 2025, (4, [], True)),
        ("increased by 20% from 100 to 150", 2025, (4, [issue(
            "arithmetic", "Claimed 20% change from 100 to 150, but actual change is 50.0%", "error",
            "increased by 20% from 100 to 150")], False)),
        ("grew by 100% from 1 million to 2 billion", 2025, (4, [], True)),
        ("decreased by 20% from 100 to 120", 2025, (4, [], True)),
        ("rose by 10% from 0 to 5", 2025, (4, [], True)),
        ("Revenue grew by 5% from $0.1M to $0.3M.", 2025, (4, [issue(
            "arithmetic", "Claimed 5% change from 0.1 to 0.3, but actual change is 200.0%", "error",
            "grew by 5% from $0.1M to $0.3M")], False)),
        ("in 2030", 2025, (1, [], True)),
        ("in 2031", 2025, (1, [issue("date_logic", "Year 2031 is in the far future (current: 2025)", "warning",
                                     "2031")], True)),
        ("in 2150", 2025, (0, [], True)),
        ("in 2031", 2**31 - 1, (1, [], True)),
        ("in 1000", -(2**31), (1, [issue("date_logic", "Year 1000 is in the far future (current: -2147483648)",
                                         "warning", "1000")], True)),
        ("born in 1990 and died in 1950", 2025, (2, [issue(
            "date_logic", "Death year 1950 is before birth year 1990", "error", "born 1990, died 1950")], False)),
        ("born 1990, born 1980; died 1950, died 1985", 2025, (4, [
            issue("date_logic", "Death year 1950 is before birth year 1990", "error", "born 1990, died 1950"),
            issue("date_logic", "Death year 1985 is before birth year 1990", "error", "born 1990, died 1985"),
            issue("date_logic", "Death year 1950 is before birth year 1980", "error", "born 1980, died 1950"),
        ], False)),
        ("reborn 19901 and died 19501", 2025, (0, [issue(
            "date_logic", "Death year 1950 is before birth year 1990", "error", "born 1990, died 1950")], False)),
        ("founded in 2025", 2025, (1, [], True)),
        ("founded in 2026", 2025, (1, [issue("date_logic", "Founded in 2026 is in the future", "error",
                                             "founded 2026")], False)),
        ("150% probability", 2025, (2, [issue("probability", "Probability 150% exceeds 100%", "error",
                                              "150% probability")], False)),
        ("-5% chance", 2025, (2, [issue("probability", "Negative probability -5%", "error", "-5% chance")], False)),
        ("100 percent confidence, 0% likelihood, -0% chance", 2025, (6, [], True)),
        ("Earth's population is 900 million", 2025, (1, [issue(
            "magnitude", "earth_population: 900 million outside expected range [6-12] billion", "warning",
            "Earth's population is 900 million")], True)),
        ("Earth's population is 8 billion", 2025, (1, [], True)),
        ("Earth's population is 8000 million", 2025, (0, [], True)),
        ("Earth population 8 billion; earth population 2 billion", 2025, (2, [], True)),
        ("Earth population\n8 billion", 2025, (1, [], True)),
        ("the speed of light is 299,792 km/s", 2025, (1, [], True)),
        ("the speed of light is 299,792,458 m/s", 2025, (1, [], True)),
        ("the speed of light is 300,000 m/s", 2025, (1, [issue(
            "magnitude", "speed_of_light_km: 300000 m/s, outside expected range [200000-400000] km/s", "warning",
            "speed of light is 300,000 m/s")], True)),
        ("total of 100, then total of 100.5, then total 102", 2025, (3, [issue(
            "internal", "Inconsistent totals: 100 vs 102", "error", "total 100 ... total 102")], False)),
        ("total 1 and total " + "9" * 400, 2025, (1, [issue(
            "internal", "Inconsistent totals: 1 vs inf", "error", "total 1 ... total inf")], False)),
    ],
)
def test_verify_numeric(text, current_year, expected):
    assert vk.rust_verify_numeric(text, current_year) == expected


# Figures in another script's digits still count as claims, but none is read as 0 and checked.
@pytest.mark.parametrize(
    "text, claim_count",
    [
        (f"total of 100 and a total of {ARABIC_100}", 2),
        (f"total of {ARABIC_100} and a total of 100 and a total of 100", 3),
        (f"grew by 50% from {ARABIC_100} to 150", 4),
        (f"grew by {ARABIC_100}% from 100 to 150", 4),
        (f"{ARABIC_100}% probability and -{ARABIC_100}% chance", 4),
        (f"Earth's population is {ARABIC_100} million", 1),
        (f"the speed of light is {ARABIC_100} km/s", 1),
        ("born in \u0661\u0669\u0669\u0660, died in 1950; in \u0661\u0669\u0669\u0660", 1),
        ("founded in \u0662\u0660\u0669\u0660", 0),
    ],
)
def test_verify_numeric_ignores_figures_in_other_digits(text, claim_count):
    assert vk.rust_verify_numeric(text, 2025) == (claim_count, [], True)


def test_verify_numeric_checks_the_first_readable_total():
    count, issues, passed = vk.rust_verify_numeric(f"total {ARABIC_100}, total 50, total 50.2, total 80", 2025)
    assert [i[3] for i in issues] == ["total 50 ... total 80"] and not passed


def test_verify_numeric_year_range():
    with pytest.raises(OverflowError, match="out of range integral type conversion attempted"):
        vk.rust_verify_numeric("in 2031", 2**31)


# ---- reasoning steps ----------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "text, expected",
    [
        ("1. Add the numbers.\n2. Divide by two.", ["Add the numbers.", "Divide by two."]),
        ("Intro:\n1) a\n2) b", ["Intro:", "a", "b"]),
        ("Step 1: look\n  Step 2: act", ["look", "act"]),
        # A marker counts only at the start of the text or of a line; then the sentence split applies.
        ("1. Add the numbers. 2. Divide by two.", ["Add the numbers", "Divide by two"]),
        ("- first\n* second", ["first", "second"]),
        ("\u2022 one\n\u2022 two", ["one", "two"]),
        ("* x\n- \t", ["x", ""]),  # an item that trims to nothing stays
        ("First, we look.\nThen we act.", ["we look.", "we act."]),
        ("So we go\nthus we stay", ["we go", "we stay"]),
        ("This is one long sentence. This is another long one.",
         ["This is one long sentence", "This is another long one"]),
        ("Yes. No.", []),
        ("", []),
        ("   \n\n\n  \n", []),
        ("- a\n\n\n\n", []),
    ],
)
def test_extract_reasoning_steps(text, expected):
    assert vk.rust_extract_reasoning_steps(text) == expected


# ---- fallacies ----------------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "text, expected",
    [
        ("You are an idiot and everyone knows it.", [("ad_hominem", "You are an idiot"),
                                                     ("bandwagon", "everyone knows")]),
        ("Correlation does not imply causation", [("post_hoc", "Correlation does not imply causation")]),
        ("He's just a fool. Because experts say so.", [("ad_hominem", "He's just a fool"),
                                                       ("appeal_to_authority", "Because experts say")]),
        ("Only two options: either work or nothing. Either with us or against us.", [
            ("false_dichotomy", "Only two options"), ("false_dichotomy", "either work or nothing"),
            ("false_dichotomy", "Either with us or against")]),
        ("This proves that everyone lies.", [("hasty_generalization", "proves that everyone")]),
        ("It will eventually lead to ruin; next thing you know", [("slippery_slope", "will eventually lead to"),
                                                                 ("slippery_slope", "next thing you know")]),
        ("Think of the children! How would you feel?", [("appeal_to_emotion", "Think of the children"),
                                                        ("appeal_to_emotion", "How would you feel")]),
        ("After the rain, therefore the flood.", [("post_hoc", "After the rain, therefore")]),
        # Grouped by fallacy in table order, whatever the order in the text.
        ("after it therefore they are fools", [("ad_hominem", "they are fools"),
                                               ("post_hoc", "after it therefore")]),
        ("you are idiotic", []),
        ("", []),
    ],
)
def test_detect_fallacies(text, expected):
    assert vk.rust_detect_fallacies(text) == expected


# ---- task type ----------------------------------------------------------------------------------------------

@pytest.mark.parametrize(
    "prompt, response, expected",
    [
        ("User: hi Assistant: hello", "", "dialogue"),
        ("[User] hi [AI] yo", "", "dialogue"),
        ("user 12 : a\nbot: b", "", "dialogue"),
        ("User: hi", "", "default"),
        ("User: hi, please summarize", "", "summarization"),
        ("Please summarize this", "", "summarization"),
        ("x" * 2000, "y" * 100, "summarization"),
        ("x" * 2000, "y" * 20, "default"),
        ("x" * 1000, "y" * 100, "default"),
        ("Based on the context, who won", "", "rag"),
        ("Is this claimed?", "", "fact_check"),
        ("What is the capital?", "", "qa"),
        ("According to him", "", "qa"),
        ("ACCORDİNG TO HIM", "", "default"),  # İ lowercases to i and a combining dot
        ("Hello", "", "default"),
        ("", "Please summarize", "default"),
    ],
)
def test_detect_task_type(prompt, response, expected):
    assert vk.rust_detect_task_type(prompt, response) == expected


# ---- temporal freshness -------------------------------------------------------------------------------------

POSITION, STATISTIC, CURRENT, RECORD = 0.8, 0.6000000000000001, 0.75, 0.44999999999999996


@pytest.mark.parametrize(
    "text, expected",
    [
        ("The CEO of Acme is John.", ([("The CEO of Acme is", "position", POSITION)], POSITION, True)),
        ("Inflation rose to 3.2%", ([("Inflation rose to 3.2%", "statistic", STATISTIC)], STATISTIC, True)),
        ("We are currently testing", ([("We are currently testing", "current_reference", CURRENT)], CURRENT, True)),
        ("It is the tallest tower in the city.",
         ([("It is the tallest tower in the city.", "record", RECORD)], RECORD, True)),
        ("The CEO of Acme is the tallest", ([("The CEO of Acme is", "position", POSITION),
                                             ("CEO of Acme is the tallest", "record", RECORD)], POSITION, True)),
        ("nothing to see", ([], 0.0, False)),
        ("", ([], 0.0, False)),
    ],
)
def test_score_temporal_freshness(text, expected):
    assert vk.rust_score_temporal_freshness(text) == expected


def test_freshness_windows_widen_to_whole_characters():
    text = "é" * 20 + "ab today cd" + "é" * 30
    data = text.encode()
    match = data.index(b"today")
    start, end = match - 30, match + len(b"today") + 50
    assert data[start] & 0xC0 == 0x80 and data[end] & 0xC0 == 0x80  # both bounds fall inside a character
    claims, _, _ = vk.rust_score_temporal_freshness(text)
    assert claims == [(data[start - 1:end + 1].decode(), "current_reference", CURRENT)]


# ---- any text -----------------------------------------------------------------------------------------------

TEXT_FUNCTIONS = {
    "verify_numeric": lambda t: vk.rust_verify_numeric(t, 2025),
    "eval_arithmetic": vk.rust_eval_arithmetic,
    "split_sentences": vk.rust_split_sentences,
    "build_chunks": lambda t: vk.rust_build_chunks(vk.rust_split_sentences(t), 64, 0.25),
    "extract_reasoning_steps": vk.rust_extract_reasoning_steps,
    "merge_flagged_spans": lambda t: vk.rust_merge_flagged_spans([(0, 3), (len(t) - 3, len(t))], [1.0, 1.0], t, 0.5),
    "detect_fallacies": vk.rust_detect_fallacies,
    "detect_task_type": lambda t: vk.rust_detect_task_type(t, t[: len(t) // 5]),
    "score_temporal_freshness": vk.rust_score_temporal_freshness,
    "has_suspicious_unicode": vk.rust_has_suspicious_unicode,
}

MEGABYTE = 1 << 20

# Long runs of what the patterns repeat, and openers repeated so that each would restart a costly search.
HOSTILE_TEXTS = {
    **{f"run of {c!r}": c * (MEGABYTE // len(c.encode())) for c in
       ["a", " ", "\n", "1", ",", ".", "-", "(", "\u0663", "é", "\u200b", "\U0001F600"]},
    **{f"repeated {u!r}": u * (MEGABYTE // len(u)) for u in [
        "earth population ", "earth population 1", "speed of light 1,", "speed of light ", "\n ",
        "grew by 5% of 1,1,1 to", "grew 5% from 1 to ", "1% ", "after the ", "correlation ", "head of ", "GDP a ",
        "User 1 ", "- \n", "Step 1 ", "total 1,", "born ", "(-", "-(", "1+"]},
}


@pytest.mark.parametrize("text", HOSTILE_TEXTS.values(), ids=HOSTILE_TEXTS.keys())
@pytest.mark.parametrize("function", TEXT_FUNCTIONS.values(), ids=TEXT_FUNCTIONS.keys())
def test_long_hostile_text_is_handled(function, text):
    """A megabyte of one character or of a repeated opener: each check returns, and never raises (that it takes
    time linear in the text is the benchmark's to show)."""
    function(text)


@settings(max_examples=200, deadline=None)
@given(st.text(max_size=200))
def test_any_text_is_handled(text):
    for function in TEXT_FUNCTIONS.values():
        function(text)


# ---- against the patterns as first written, in the dialect's own engine --------------------------------------

def texts_of(pieces, max_pieces=40):
    return st.lists(st.sampled_from(pieces), min_size=1, max_size=max_pieces).map("".join)


# Whole claims, pieces of claims and what separates or breaks them: line breaks, runs of digits and commas,
# digits of another script, and the openers each pattern would restart from.
NUMERIC_PIECES = [
    "grew by 5% from 100 to 150", "fell 20% of $1,000 to 900 thousand", "Rose by 2.5 % from 1 to 2", "grew ",
    "5", "12.5", "%", " of ", " from ", "$", "1,000", "1,1,1", ",", ".", " ", "  ", "\n", " to ", "tomato ",
    " million", "K", "x", "\u0663", "Earth's population is 900 million", "earth", " population ", " 5 billion",
    "8", "7.5 million", "speed of light is 300,000 m/s", "speed of light ", "speed\nof light ", " 3 km/s",
    "299,792", "total 100", "total of 150.5", " total ", "born 1990", " died in 1950", "founded 2031", "2031",
    " 150% probability", "-5 percent chance", "-",
]
STEP_PIECES = ["\n", "\n", " ", "\t", "\u00a0", "Step ", "1", "12", ".", ")", ":", "x", "\u0663", "- ", "* ", "\u2022",
               "\n1. ", "\n- item", "\n- \t", "\n*\u00a0 ", "First, ", "\nthen ", "So ", "long words here", "!", "?",
               "\u2028"]


@settings(max_examples=300, deadline=None)
@given(texts_of(NUMERIC_PIECES), st.sampled_from([1990, 2025, 2030]))
def test_verify_numeric_matches_the_patterns_as_written(text, current_year):
    assert vk.rust_verify_numeric(text, current_year) == reference.verify_numeric(text, current_year)


@settings(max_examples=300, deadline=None)
@given(texts_of(STEP_PIECES))
def test_reasoning_steps_match_the_patterns_as_written(text):
    assert vk.rust_extract_reasoning_steps(text) == reference.extract_reasoning_steps(text)
