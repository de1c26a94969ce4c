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

# Patterns where an assertion comes after pieces that may match nothing (optional, lazy, alternated with an empty
# branch, loops whose body can match nothing) and before a consumer: the linear matcher must test the assertion
# afresh at every position it starts from, whatever the optional pieces reached before. Most patterns lead with a
# branch that never or rarely matches, so that a search runs the whole text from its start; the others are a bare
# sequence, where an ASCII literal at the top lets PCRE2 jump from one occurrence of it to the next. Flags come as a
# leading group, as groups around a piece, and mid-pattern. Three patterns in four use single characters only, so
# that the linear matcher skips ahead over the characters that cannot start a match; the texts favour the
# characters their pattern names, so that more of them match.
LINE_ALPHABET = ["\r", "\n", "\r\n", "a", "b", "k", "y", "z", "K", "\u00e9", "\u03c3", "\u212a", "\u017f", "1", "7",
                 "_", " ", "-", ".", ",", "!"]

# Drawing favours the first members of a list: the assertions that hold inside a text come first.
_ASSERTIONS = ["\\b", "\\B", "^", "$", "\\b{start}", "\\b{end}", "\\b{start-half}", "\\b{end-half}", "\\<", "\\>",
               "\\A", "\\z"]
# Each piece with the text it names (which the case's text then favours).
_CHARACTERS = [("a", "a"), ("b", "b"), ("k", "k"), ("y", "y"), ("K", "K"), ("\u00e9", "\u00e9"), ("\u03c3", "\u03c3"),
               ("\u212a", "\u212a"), ("\u017f", "\u017f"), ("1", "1"), ("_", "_"), ("-", "-"), ("\\.", "."),
               ("\\ ", " "), ("\\r", "\r"), ("\\n", "\n")]
_CLASSES = [(c, "") for c in ["\\s", "\\w", "\\W", "\\d", "[a-z]", ".", "\\S", "\\pL", "\\p{Greek}", "[^a-z\\n]",
                              "[\\w&&\\p{Greek}]", "[\\s\\S]"]]
_CONSUMER_RUNS = [("\\d+", "17"), ("\\w+", "_a"), ("(?:k|\u00e9)", "k\u00e9"), ("[k\u00e9]", "\u00e9"),
                  ("\\n\\r", "\n\r"), ("1+", "11")]
# Ways of making a body optional that PCRE2 reads as the dialect does.
_BOUNDED_OPTIONAL = ["{b}?", "{b}*", "{b}{{0,2}}", "{b}??", "{b}*?", "{b}+?", "{b}{{0,3}}?", "(?:{b}|)", "(?:|{b})",
                     "(?:{b}?){{0,3}}", "(){{0,2}}", "({b})?", "(?:{b}|{b}{b})??"]
# Loops whose body can match nothing: only the linear matcher runs a pattern that holds one.
_EMPTY_LOOPS = ["(?:{b}?)*", "()*", "(?:{b}*)+", "(?:|{b})*", "(?:{b}??)*?"]
_LEADS = ["(?:y?){0,4}z", "()?\u2604", "(?:a|aa)*c", "z{3}", "[^\\s\\S]", "\\x{10FFFF}", "q\\b"]
_LINEAR_LEADS = ["(?:y?)*z", "()*\u2604", "(?:a|)*q"]
_FLAG_ON, _FLAG_OFF = "mRsiU", "umsiU"
# A fault of this kind needs a few characters in a certain order around the assertion: several texts per pattern
# find one far sooner than more patterns do.
TEXTS_PER_PATTERN = 6


@st.composite
def line_flags(draw):
    on = "".join(draw(st.lists(st.sampled_from(_FLAG_ON), max_size=3, unique=True)))
    off = "".join(c for c in draw(st.lists(st.sampled_from(_FLAG_OFF), max_size=2, unique=True)) if c not in on)
    if not on and not off:
        off = "u"
    return on + ("-" + off if off else "")


def _assertion_unit(draw, bodies, consumers, optional_shapes, named):
    unit = ""
    for _ in range(draw(st.integers(1, 2))):
        body, text = draw(st.sampled_from(bodies))
        unit += draw(st.sampled_from(optional_shapes)).format(b=body)
        named.append(text)
    for _ in range(draw(st.sampled_from([1, 1, 1, 2]))):
        unit += draw(st.sampled_from(_ASSERTIONS))
    consumer, text = draw(st.sampled_from(consumers))
    unit += consumer
    named.append(text)
    shape = draw(st.integers(0, 5))
    if shape == 0:
        return f"(?{draw(line_flags())}:{unit})"
    if shape == 1:
        return f"(?{draw(line_flags())}){unit}"
    return unit


@st.composite
def _assertion_case(draw, empty_loops):
    bodies = _CHARACTERS + (_CLASSES if draw(st.integers(0, 3)) == 0 else [])
    consumers = bodies + _CONSUMER_RUNS
    optional_shapes = _BOUNDED_OPTIONAL + (_EMPTY_LOOPS if empty_loops else [])
    named = []
    head = f"(?{draw(line_flags())})" if draw(st.booleans()) else ""
    branches = []
    for _ in range(draw(st.integers(1, 2))):
        units = draw(st.sampled_from([1, 1, 1, 2]))
        branches.append("".join(_assertion_unit(draw, bodies, consumers, optional_shapes, named) for _ in range(units)))
    if draw(st.integers(0, 4)) == 0:
        pattern = head + "".join(branches)
    else:
        leads = _LEADS + (_LINEAR_LEADS if empty_loops else [])
        pattern = head + "|".join([draw(st.sampled_from(leads))] + branches)
    alphabet = LINE_ALPHABET + 3 * [text for text in named if text]
    texts = st.lists(st.sampled_from(alphabet), min_size=4, max_size=20).map("".join)
    return pattern, draw(st.lists(texts, min_size=TEXTS_PER_PATTERN, max_size=TEXTS_PER_PATTERN))


# (pattern, texts) cases of every shape, including those only the linear matcher runs.
assertion_cases = _assertion_case(empty_loops=True)
# Only shapes with a PCRE2 form, so that a scan starts on PCRE2 and can hand over to the linear matcher.
pcre2_assertion_cases = _assertion_case(empty_loops=False)
