"""Hypothesis strategies for patterns and texts of the module's regex dialect.

Patterns are drawn from the dialect's grammar over a small alphabet that is rich in the characters where Unicode
engines disagree (case-folding orbits, marks, digits beyond ASCII, the line terminators); token soup that is mostly
not a valid pattern exercises the refusals.
"""
import os

from hypothesis import HealthCheck, settings
from hypothesis import strategies as st

# How many cases each differential regex test draws; set VEXHOLD_REGEX_EXAMPLES to run more than the CI default.
EXAMPLES = int(os.environ.get("VEXHOLD_REGEX_EXAMPLES", "400"))


def differential_run(max_examples=EXAMPLES):
    """Settings of a test that holds a regex engine to the dialect's own on drawn cases: the same cases on every
    run, and neither a deadline nor health checks, as drawn patterns differ widely in cost and many are discarded."""
    return settings(max_examples=max_examples, deadline=None, derandomize=True, database=None,
                    suppress_health_check=list(HealthCheck))

# Characters where engines differ: folding orbits (K k U+212A, s U+017F, sharp s, sigmas), a titlecase letter,
# marks, connector punctuation, joiners, digits and numbers that are not decimal digits, circled letters, the line
# terminators and spaces, a mongolian vowel separator, and characters of every UTF-8 length.
TRICKY = (
    "abkKsSx_-.\u212a\u017f\u00df\u1e9e\u03c3\u03c2\u03a3\u01c5"
    "\u0301\u0915\u093e\u203f\uff3f\u200d\u200c"
    "1\u0663\u00b2\u00bd\u2460"
    "\u24d0\u24b6"
    "\n\r\t\x0b\x0c \x85\u2028\u00a0\u180e\u3000"
    "\u00e9\U0001f600\U00010400"
)

texts = st.text(alphabet=TRICKY, max_size=12)

META = set("\\.+*?()|[]{}^$#&-~")


def _escape(c):
    return "\\" + c if c in META else c


literal = st.sampled_from(TRICKY.replace("\n", "").replace("\r", "")).map(_escape) | st.sampled_from(
    ["\\n", "\\r", "\\t", "\\v", "\\x41", "\\x{212A}", "\\u017F", "\\u{3c3}", "\\U0001F600", "\\x{a0}", "\\ "]
)
perl = st.sampled_from(["\\w", "\\W", "\\d", "\\D", "\\s", "\\S", "."])
assertion = st.sampled_from(
    ["^", "$", "\\A", "\\z", "\\b", "\\B", "\\b{start}", "\\b{end}", "\\b{start-half}", "\\b{end-half}", "\\<", "\\>"]
)
unicode_class = st.sampled_from(
    ["\\pL", "\\p{Lu}", "\\p{Ll}", "\\P{Lu}", "\\p{Greek}", "\\p{Alphabetic}", "\\pN", "\\p{Nd}", "\\p{White_Space}",
     "\\p{Lt}", "\\p{sc=Latin}", "\\p{Cased}", "\\p{Any}", "\\p{ASCII}"]
)
posix = st.sampled_from(["[:alpha:]", "[:^alpha:]", "[:digit:]", "[:space:]", "[:word:]", "[:upper:]", "[:punct:]"])
class_char = st.sampled_from(list("abkKsz1_.\u212a\u017f\u00e9\u03c3") + ["\\-", "\\]", "\\[", "\\^", "\\&", "\\~"])
flags = st.lists(st.sampled_from("imsUuRx"), min_size=1, max_size=3, unique=True).flatmap(
    lambda on: st.sampled_from(["", "-"]).map(lambda neg: on[0] + neg + "".join(on[1:]))
)


@st.composite
def char_class(draw, depth=0):
    items = []
    for _ in range(draw(st.integers(1, 3))):
        kind = draw(st.integers(0, 6 if depth < 2 else 4))
        if kind == 0:
            items.append(draw(class_char))
        elif kind == 1:
            a, b = sorted(draw(st.sampled_from(["a", "k", "z", "0", "9", "\u00e0", "\u03b1", "\u03c9"])) for _ in range(2))
            items.append(f"{a}-{b}")
        elif kind == 2:
            items.append(draw(perl.filter(lambda p: p != ".")))
        elif kind == 3:
            items.append(draw(unicode_class))
        elif kind == 4:
            items.append("[" + draw(posix) + "]")
        elif kind == 5:
            items.append(draw(char_class(depth + 1)))
        else:
            op = draw(st.sampled_from(["&&", "--", "~~"]))
            items.append(op + draw(class_char))
    negated = draw(st.sampled_from(["", "^"]))
    return "[" + negated + "".join(items) + "]"


def _atom(children):
    return (
        literal
        | perl
        | assertion
        | unicode_class
        | char_class()
        | children.map(lambda p: "(" + p + ")")
        | children.map(lambda p: "(?:" + p + ")")
        | st.tuples(flags, children).map(lambda fp: "(?" + fp[0] + ":" + fp[1] + ")")
        | flags.map(lambda f: "(?" + f + ")")
    )


quantifier = st.sampled_from(["*", "+", "?", "{2}", "{1,}", "{0,2}", "{1,3}", "*?", "+?", "??", "{2,}?", "++", "*+", "?+"])


@st.composite
def _piece(draw, children):
    atom = draw(_atom(children))
    if draw(st.integers(0, 3)) == 0:
        atom += draw(quantifier)
    return atom


def _sequence(children):
    return st.lists(_piece(children), min_size=0, max_size=4).map("".join)


patterns = st.recursive(
    _sequence(st.just("a")),
    lambda children: st.lists(_sequence(children), min_size=1, max_size=3).map("|".join),
    max_leaves=8,
)

# Fragments that mostly make invalid patterns: constructs of other regex syntaxes, stray brackets and
# quantifiers, bad escapes and flags.
SOUP = [
    "(", ")", "[", "]", "{", "}", "|", "*", "+", "?", "^", "$", ".", "a", "k", "1", "\u00e9", "-", "&&", ":", "<", ">",
    "=", "!", ",", "P", "\\", "\\1", "\\0", "\\Z", "\\K", "\\G", "\\Q", "\\E", "\\X", "\\h", "\\R", "\\e", "\\c",
    "\\N", "\\p", "\\p{", "\\x", "\\x{", "\\u", "\\U", "(?", "(?>", "(?=", "(?!", "(?<=", "(?<", "(?P<", "(?P=",
    "(?#", "(*", "(?R)", "(?i", "(?-", "(?x)", "(?-u)", "\\b{", "{,5}", "{2,1}", "{99999999999}", "[:alpha:]",
    "[[:", "[^", "#", " ", "\n", "\\w", "\\W", "\\s", "\\d",
]
soup = st.lists(st.sampled_from(SOUP), min_size=1, max_size=8).map("".join)

# Patterns where a backtracking engine and the dialect's automaton part ways: loops whose body can match nothing,
# optional and lazy pieces at the ends of loop bodies, nested and overlapping quantifiers, empty alternatives
# beside loops, and counted repetitions, some of them long; over short texts that nearly match.
LOOP_ATOMS = ["a", "b", "x", ".", r"\w", r"\W", "[ab]", r"\b", r"\B", "^", "$", "(?:a|)", "(?:|a)", "(?:a|b)", "(?:ab|a)"]
LOOP_QUANTIFIERS = ["", "", "?", "??", "*", "*?", "+", "+?", "{0,2}", "{1,3}?", "{2}", "{0,}", "{2,}?", "{0,1}"]
LONG_COUNTS = ["{0,300}", "{1,1000}?", "{40}", "{3,}"]


@st.composite
def _loop_piece(draw, depth):
    if depth > 0 and draw(st.integers(0, 2)) == 0:
        body = "".join(draw(st.lists(_loop_piece(depth - 1), min_size=1, max_size=3)))
        if draw(st.booleans()):
            body += "|" + "".join(draw(st.lists(_loop_piece(depth - 1), min_size=0, max_size=2)))
        atom = draw(st.sampled_from(["(?:", "("])) + body + ")"
    else:
        atom = draw(st.sampled_from(LOOP_ATOMS))
    counts = LOOP_QUANTIFIERS + (LONG_COUNTS if depth == 0 else [])
    return atom + draw(st.sampled_from(counts))


loop_patterns = st.lists(_loop_piece(3), min_size=1, max_size=3).map("".join)
near_miss_texts = st.text(alphabet="abx- \n\u00e9", max_size=10)
