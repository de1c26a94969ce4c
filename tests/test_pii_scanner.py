"""PiiScanner and the regex dialect it compiles its patterns in.

The dialect's reference engine is on PyPI as `flpc`; the differential test checks the module against it on patterns
drawn from the dialect's grammar. Set VEXHOLD_REGEX_EXAMPLES to run more cases than the CI default.
"""
import random

import pytest
from hypothesis import assume, given
from hypothesis import strategies as st

import vexhold_kernel as vk

from references import regex_grammar
from references.regex import reference, refusal_text


def spans(pattern, text):
    return [(start, end) for _, start, end in vk.PiiScanner([("x", pattern)]).scan(text)]


def refusal(pattern):
    with pytest.raises(ValueError) as caught:
        vk.PiiScanner([("x", pattern)])
    return str(caught.value)


class TestScanner:
    def test_spans_are_grouped_by_pattern_and_may_overlap(self):
        scanner = vk.PiiScanner([("A", r"\d+"), ("B", r"\w+")])
        assert scanner.scan("ab 12") == [("A", 3, 5), ("B", 0, 2), ("B", 3, 5)]

    def test_offsets_count_bytes(self):
        assert vk.PiiScanner([("digit", r"\d")]).scan("\u00e91") == [("digit", 2, 3)]

    def test_patterns_sharing_a_category_keep_pattern_order(self):
        scanner = vk.PiiScanner([("id", "b"), ("id", "a"), ("none", "z")])
        assert scanner.scan("ab") == [("id", 1, 2), ("id", 0, 1)]

    def test_matches_of_a_pattern_share_one_category_string(self):
        # A long category is held once per pattern in a scan's result, not once per match.
        long_category = "carte bancaire \u00e9" + "x" * 10_000
        scanner = vk.PiiScanner([(long_category, r"\d"), ("id", r"\d"), ("none", "z")])
        found = scanner.scan("1 \u00e9 2 3")
        assert found == [(long_category, 0, 1), (long_category, 5, 6), (long_category, 7, 8),
                         ("id", 0, 1), ("id", 5, 6), ("id", 7, 8)]
        assert found[0][0] is found[1][0] is found[2][0]
        assert found[3][0] is found[4][0] is found[5][0]

    @pytest.mark.parametrize("patterns", [[], [("empty", "")], [("star", "a*")]])
    def test_empty_text_gives_nothing(self, patterns):
        assert vk.PiiScanner(patterns).scan("") == []

    def test_scanner_without_patterns(self):
        scanner = vk.PiiScanner([])
        assert len(scanner) == 0 and scanner.scan("555-12-3456") == []

    def test_length_is_the_number_of_pairs(self):
        assert len(vk.PiiScanner([("a", "a"), ("b", "b"), ("a", "c")])) == 3

    def test_first_bad_pattern_is_reported(self):
        with pytest.raises(ValueError, match="unclosed group at offset 0"):
            vk.PiiScanner([("ok", "a"), ("bad", "("), ("worse", "[")])
        with pytest.raises(ValueError, match="unclosed character class"):
            vk.PiiScanner([("bad", "["), ("worse", "(")])

    @pytest.mark.parametrize(
        "patterns, error, text",
        [
            ("a", TypeError, "Can't extract `str` to `Vec`"),
            ([("a", "b", "c")], ValueError, "expected tuple of length 2, but got tuple of length 3"),
            ([("a", 1)], TypeError, "'int' object is not an instance of 'str'"),
            ([["a", "b"]], TypeError, "'list' object is not an instance of 'tuple'"),
        ],
    )
    def test_shape_errors(self, patterns, error, text):
        with pytest.raises(error) as caught:
            vk.PiiScanner(patterns)
        assert str(caught.value) == text
        assert caught.value.__notes__ == ["while processing 'patterns'"]

    def test_signatures_and_docstrings(self):
        assert vk.PiiScanner.__text_signature__ == "(patterns)"
        assert vk.PiiScanner.scan.__text_signature__ == "($self, text)"
        assert vk.PiiScanner.scan.__doc__ == (
            "Scan ``text`` and return a list of ``(category, start, end)``\n"
            "tuples. Byte offsets; empty list on empty input."
        )
        doc = vk.PiiScanner.__doc__
        assert "(category, pattern)" in doc and "ValueError" in doc and "(category, start, end)" in doc

    def test_a_required_character_bounds_where_matches_start(self):
        # Searched from each '@' outwards: the same spans as a search from every position.
        email = r"\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b"
        text = "@ x@y mail: jo.doe@ex.com, @@a@b.cd \u00e9t\u00e9@ex.fr _@x.io a@b.c\u00e9"
        assert spans(email, text) == reference(email, text) == [(12, 25), (29, 35), (48, 54)]

    def test_a_long_run_before_a_required_character_is_searched_once(self):
        # Every word start of the run could begin a match; the part after '@' fails, so none is tried.
        email = r"\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b"
        assert spans(email, "a.b-c" * 200_000 + "@x") == []
        assert spans(email, "a.b-c" * 200_000 + "@x.io") == [(0, 1_000_005)]

    def test_a_pattern_that_backtracks_without_bound_still_gives_every_span(self):
        scanner = vk.PiiScanner([("digits", r"\d+"), ("runaway", "(a|aa)*[cd]")])
        assert scanner.scan("a" * 20 + "bc 1") == [("digits", 23, 24), ("runaway", 21, 22)]
        assert scanner.scan("a" * 60 + "bc 1") == [("digits", 63, 64), ("runaway", 61, 62)]


# Where the dialect and PCRE2 read the same pattern differently; spans as the dialect's engine reports them.
NAMED_DIFFERENCES = [
    (r"\w+", "cafe\u0301 \u0915\u093e a\u203fb a\uff3fb a\u200db a\u24d0b x\u00b2 \u00bd",
     [(0, 6), (7, 13), (14, 19), (20, 25), (26, 31), (32, 37), (38, 39)]),
    (r"\b\w+\b", "x\u00b2y \u00bd caf\u00e9", [(0, 1), (3, 4), (8, 13)]),
    (r"\B", "ab \u00b2", [(1, 1), (3, 3), (5, 5)]),
    (r"\s", "\x0b\x85\u180e\u00a0\u2028", [(0, 1), (1, 3), (6, 8), (8, 11)]),
    (r"\d+", "1\u0663\u00b2\u00bd\u2460", [(0, 3)]),
    (r"(?i)k", "kK\u212a", [(0, 1), (1, 2), (2, 5)]),
    (r"(?i)\u03c3", "\u03a3\u03c3\u03c2", [(0, 2), (2, 4), (4, 6)]),
    (r"(?i)\p{Lu}", "aB\u00e9", [(0, 1), (1, 2), (2, 4)]),
    (r"(?i)\P{Lu}", "aB", []),
    (r"$", "a\n", [(2, 2)]),
    (r"(?m)^", "a\nb\n", [(0, 0), (2, 2), (4, 4)]),
    (r".", "\r\x85\u2028\n", [(0, 1), (1, 3), (3, 6)]),
    (r"\x7F\x{1F600}\u0041\u{42}\U00000043\U{44}", "\x7f\U0001f600ABCD", [(0, 9)]),
    (r"\v", "\x0b\n", [(0, 1)]),
    (r"\b{start}\w+\b{end}", "ab cd", [(0, 2), (3, 5)]),
    (r"\<\w", "ab cd", [(0, 1), (3, 4)]),
    (r"\b{start-half}", "a b", [(0, 0), (2, 2)]),
    (r"(?x)[a b]", "a b", [(0, 1), (2, 3)]),
    (r"[[:alpha:]]+", "ab\u00e9c", [(0, 2), (4, 5)]),
    (r"(?i)[[:^alpha:]]", "kK\u212as\u017f1", [(8, 9)]),
    (r"(?-u:\w)+", "ab\u00e9c", [(0, 2), (4, 5)]),
    (r"(?-u:\b)", "\u00e9a", [(2, 2), (3, 3)]),
    (r"(?i-u)k", "kK\u212a", [(0, 1), (1, 2)]),
    (r"a++", "aaa", [(0, 3)]),
    (r"a*+b", "aab", [(0, 3)]),
    (r"[a-z&&[^aeiou]]+", "hello", [(0, 1), (2, 4)]),
    (r"[\w--\d]+", "ab12cd", [(0, 2), (4, 6)]),
    (r"[a-c~~b-d]+", "abcd", [(0, 1), (3, 4)]),
    (r"(?Rm)^\w$", "a\r\nb\rc\n", [(0, 1), (3, 4), (5, 6)]),
    (r"(?R).", "a\rb", [(0, 1), (2, 3)]),
    (r"\d*", "a12b", [(0, 0), (1, 3), (4, 4)]),
    (r"x*", "xax", [(0, 1), (2, 3)]),
    (r"a*", "baaab", [(0, 0), (1, 4), (5, 5)]),
    (r"", "\u00e9a", [(0, 0), (2, 2), (3, 3)]),
    # A later pass of a loop that matches nothing is not taken; an empty first pass ends the loop.
    (r"(?:(|a)(x|))*", "axax", [(0, 0), (1, 4)]),
    (r"(?:|a)*", "aa", [(0, 0), (1, 1), (2, 2)]),
    (r"(a?)+?", "aab", [(0, 1), (1, 2), (3, 3)]),
    (r"(?:(|a)(x|)){2,}", "axax", [(0, 0), (1, 2), (3, 4)]),
]


@pytest.mark.parametrize("pattern, text, expected", NAMED_DIFFERENCES)
def test_named_differences(pattern, text, expected):
    assert spans(pattern, text) == expected


@pytest.mark.parametrize(
    "pattern, reason",
    [
        # Syntax of other regex dialects.
        ("(?>a)", "unrecognized flag"),
        (r"a\K", "unrecognized escape sequence"),
        (r"a\Z", "unrecognized escape sequence"),
        (r"\Qa\E", "unrecognized escape sequence"),
        (r"\Ga", "unrecognized escape sequence"),
        (r"\X", "unrecognized escape sequence"),
        (r"\h", "unrecognized escape sequence"),
        (r"\R", "unrecognized escape sequence"),
        (r"\e", "unrecognized escape sequence"),
        (r"\012", "backreferences are not supported"),
        (r"(a)\1", "backreferences are not supported"),
        ("(*FAIL)", "repetition operator missing expression"),
        ("(?C1)", "unrecognized flag"),
        ("(?(1)a|b)", "unrecognized flag"),
        ("a{,5}", "repetition quantifier expects a valid decimal"),
        ("(?=a)", "look-around"),
        ("(?<!a)", "look-around"),
        # The dialect's own refusals.
        (r"(?-u).", "pattern can match invalid UTF-8"),
        (r"(?-u)\W", "pattern can match invalid UTF-8"),
        (r"(?-u)[^\D]", "pattern can match invalid UTF-8"),
        (r"(?-u)\xE9", "pattern can match invalid UTF-8"),
        (r"(?-u)\p{L}", "Unicode not allowed here"),
        (r"\p{Nope}", "Unicode property not found"),
        (r"\p{Script}", "Unicode property not found"),
        (r"\p{Bidi_Class=L}", "Unicode property value not found"),
        (r"\p{sc=Unknown}", "Unicode property value not found"),
        # Values Unicode names but the dialect has no table for, refused even as a bare name; names that only ICU
        # knows; and ICU's name matching, which skips tabs and line breaks where the dialect's does not.
        (r"\p{Cs}", "regex parse error: Unicode property value not found at offset 0"),
        (r"a[^\p{Surrogate}]", "regex parse error: Unicode property value not found at offset 3"),
        (r"\p{gc=Cs}", "regex parse error: Unicode property value not found at offset 0"),
        (r"\p{Hrkt}", "regex parse error: Unicode property value not found at offset 0"),
        (r"\p{wb=E_Base}", "regex parse error: Unicode property value not found at offset 0"),
        (r"\p{wb=EBG}", "regex parse error: Unicode property value not found at offset 0"),
        (r"\p{gcb=EM}", "regex parse error: Unicode property value not found at offset 0"),
        (r"\p{gcb=GAZ}", "regex parse error: Unicode property value not found at offset 0"),
        (r"\p{wb=XX}", "regex parse error: Unicode property value not found at offset 0"),
        (r"\p{gcb=XX}", "regex parse error: Unicode property value not found at offset 0"),
        (r"\p{sb=XX}", "regex parse error: Unicode property value not found at offset 0"),
        (r"\p{Afak}", "regex parse error: Unicode property not found at offset 0"),
        (r"\p{sc=Afak}", "regex parse error: Unicode property value not found at offset 0"),
        (r"\p{gcm=Lu}", "regex parse error: Unicode property not found at offset 0"),
        (r"\p{Case_Sensitive=Y}", "regex parse error: Unicode property not found at offset 0"),
        ("\\p{L\tu}", "regex parse error: Unicode property not found at offset 0"),
        ("x\\p{gc\n=Lu}", "regex parse error: Unicode property not found at offset 1"),
        ("\\p{sc=La\rtin}", "regex parse error: Unicode property value not found at offset 0"),
        ("(?<n>a)(?<n>b)", "duplicate capture group name"),
        ("(?i-i)a", "duplicate flag"),
        ("a{2,1}", "invalid repetition count range"),
        ("[z-a]", "invalid character class range"),
        (r"[a-\d]", "invalid range boundary"),
        (r"[\b]", "invalid escape sequence found in character class"),
        (r"\b{foo}", "unrecognized special word boundary"),
        (r"\x{110000}", "not a Unicode scalar value"),
        ("(" * 251 + ")" * 251, "nested parentheses/brackets (250)"),
        # Far deeper nesting is refused on the way down, before it can exhaust the stack.
        ("(" * 100_000 + ")" * 100_000, "nested parentheses/brackets (250)"),
        ("[" * 100_000, "nested parentheses/brackets (250)"),
        (r"\w{1000}", "Compiled regex exceeds size limit of 10485760 bytes."),
        ("a{1000000}", "Compiled regex exceeds size limit of 10485760 bytes."),
        # Counted repetitions are never written out, and the count stops at the limit: these end at once.
        ("(?:(?:a{65535}){65535}){4294967295}", "Compiled regex exceeds size limit of 10485760 bytes."),
        (r"(?:\p{Greek}{1000}|(b)){1000}{4294967295}", "Compiled regex exceeds size limit of 10485760 bytes."),
    ],
)
def test_refusals(pattern, reason):
    assert reason in refusal(pattern)


@pytest.mark.parametrize(
    "pattern, text, expected",
    [
        # PCRE2's own Bidi_Mirrored lacks these, and its scx:Common takes in characters of other scripts' extensions.
        (r"\p{Bidi_Mirrored}+", "\u2140\u2201\u221a(", [(0, 10)]),
        (r"\p{scx=Common}", "\u060c\u0964\u10fb!", [(8, 9)]),
        # Unicode 15.0, which PCRE2's tables lack: new characters (Kawi U+11F04) and new members (U+0C04, U+10FC).
        (r"\p{L}|\p{sc=Kawi}|\w|\p{Assigned}", "\U00011f04", [(0, 4)]),
        (r"\p{Cn}|\P{L}|[^\w]|\p{C}", "\U00011f04", []),
        (r"\p{Alphabetic}\p{Lowercase}\p{Cased}", "\u0c04\u10fc\u10fc", [(0, 9)]),
        (r"(?i)\p{Ll}+", "\U0001df25A1", [(0, 5)]),
        (r"\p{age=1.1}+", "a\U0001f600", [(0, 1)]),
        (r"\p{scx=Greek}", "\u03b1", [(0, 2)]),
        (r"\p{Other_Alphabetic}", "a\u0345", [(1, 3)]),
    ],
)
def test_property_classes(pattern, text, expected):
    assert spans(pattern, text) == expected


def test_nesting_up_to_the_limit_is_accepted():
    assert spans("(" * 250 + "a" + ")" * 250, "a") == [(0, 1)]


SIZE_REFUSAL = "Compiled regex exceeds size limit of 10485760 bytes."


def words(count, lengths, seed):
    rng = random.Random(seed)
    return "|".join("".join(rng.choices("abcdefghijklmnopqrstuvwxyz", k=rng.randint(*lengths))) for _ in range(count))


# Its automaton passes the limit, but an alternation of 3000 literals or more is searched without one.
THOUSANDS_OF_LONG_WORDS = words(3000, (60, 60), 1)


def reference_fits(pattern):
    """Whether the reference engine accepts the pattern's compiled size; None if it refuses the pattern otherwise."""
    refusal = refusal_text(pattern)
    if not refusal:
        return True
    return False if refusal == SIZE_REFUSAL else None


def fits(pattern):
    """Whether the module accepts the pattern's compiled size; None if it refuses the pattern otherwise."""
    # A member that cannot be parsed stops the scanner once every member before it is parsed and its size checked,
    # and before anything is compiled: a quick answer for patterns near the limit.
    with pytest.raises(ValueError) as caught:
        vk.PiiScanner([("x", pattern), ("stop", "(")])
    if str(caught.value) == SIZE_REFUSAL:
        return False
    return True if "unclosed group at offset 0" in str(caught.value) else None


# The reported cases, and pairs of counts around the reference engine's boundary for each way its automata grow:
# classes beyond ASCII (whose reverse automaton is the larger), the forward automaton's group states and search
# loop, anchors, literal alternations (a trie, here the reverse one), loops over what may match nothing, bounded
# repetitions.
@pytest.mark.parametrize(
    "pattern, accepted",
    [
        (r".{7000}", True),
        (r"\d{2000}", True),
        (r"\p{Greek}{3000}", True),
        (r"\b{260}", True),
        (r"(a){6553}", True),
        (r"(?i)\p{Lu}{27}", True),
        (r"\b(?:\d[ -]?){50,120}\b", True),
        pytest.param(("a\u00e9\u4e2d\U0001f600" * 8192)[:32765], True, id="literal of 32765 characters"),
        pytest.param(words(10_000, (4, 10), 2), True, id="10000 words"),
        ("a" + "*" * 12, True),
        ("a" + "*" * 22, True),
        (r"[^a]{100000}", False),
        (r"[\w&&\p{Greek}]{4882}", True),
        (r"[\w&&\p{Greek}]{4883}", False),
        (r"\d{2255}", True),
        (r"\d{2256}", False),
        (r".{10485}", True),
        (r".{10486}", False),
        (r"\w{217}", True),
        (r"\w{218}", False),
        ("a{327673}", True),
        ("a{327674}", False),
        ("^a{327674}", True),
        ("^a{327675}", False),
        ("(a){109224}", True),
        ("(a){109225}", False),
        ("(?:a|ab){56987}", True),
        ("(?:a|ab){56988}", False),
        ("(?:(?:a?)*){48544}", True),
        ("(?:(?:a?)*){48545}", False),
        ("(?:a{2,5}){33607}", True),
        ("(?:a{2,5}){33608}", False),
    ],
)
def test_size_limit_follows_the_reference_engine(pattern, accepted):
    assert reference_fits(pattern) == accepted
    if accepted:
        vk.PiiScanner([("c", pattern)])
    else:
        assert refusal(pattern) == SIZE_REFUSAL


# A set is one automaton over all its members, which it always builds: thousands of literals count in full there.
@pytest.mark.parametrize("patterns", [[r"\w{200}"] * 2, [THOUSANDS_OF_LONG_WORDS]], ids=["two members", "literals"])
def test_size_limit_counts_the_whole_set(patterns):
    assert all(reference_fits(p) and fits(p) for p in patterns)
    with pytest.raises(ValueError, match=f"^{SIZE_REFUSAL}$"):
        vk.PiiScanner([(str(i), p) for i, p in enumerate(patterns)])


MAX_COUNT = 2**32 - 1


def largest_count(fits_at):
    low = 1
    while low < MAX_COUNT and fits_at(min(2 * low, MAX_COUNT)):
        low = min(2 * low, MAX_COUNT)
    if low == MAX_COUNT:
        return low
    high = min(2 * low, MAX_COUNT)
    while high - low > 1:
        middle = (low + high) // 2
        low, high = (middle, high) if fits_at(middle) else (low, middle)
    return low


# The largest count of a drawn pattern's repetition that the module accepts is the reference engine's largest too.
# Each example takes about 0.1 s (two compilations near the limit by the reference engine): a quarter of the usual.
@regex_grammar.differential_run(regex_grammar.EXAMPLES // 4)
@given(regex_grammar.patterns,
       st.sampled_from(["(?:{p}){{{n}}}", "{p}(?:{p}){{{n}}}x", "(?:{p}|xy){{{n}}}", "(?:{p}){{1,{n}}}?",
                        "(?:{p}(?:{p}){{{n}}})+"]))
def test_size_limit_agrees_with_the_reference_engine(pattern, shape):
    def counted(n):
        return shape.format(p=pattern, n=n)

    assume(reference_fits(counted(1)) and fits(counted(1)))
    n = largest_count(lambda count: fits(counted(count)))
    assert reference_fits(counted(n)), f"accepted beyond the reference engine's limit: {counted(n)!r}"
    if n < MAX_COUNT:
        assert reference_fits(counted(n + 1)) is False, f"refused within the reference engine's limit: {counted(n + 1)!r}"


def accepted_or_refusal(pattern):
    """"" when the module accepts `pattern`, else why it refuses it."""
    try:
        vk.PiiScanner([("x", pattern)])
    except ValueError as error:
        return str(error)
    return ""


# The dialect repeats what can only match the empty string at most once, so any count of it is accepted (and builds
# at once); what can never match is repeated in full, and a count of it passes the size limit.
@pytest.mark.parametrize(
    "pattern",
    [
        "(?:){4294967295}",
        r"\b{4294967295}",
        r"(?:\b){10000000}?",
        r"(?:\b){10000000,}?",
        r"(?:^){10000000}",
        r"(?m)(?:^|$){10000000,}",
        r"(?:$|\b){5000000,10000000}",
        r"\b{3}+",
        r"\b**",
        r"(?:\b{100000}){100000}{100000}",
        r"(?:(){1000}){5000000}",
        r"(?:a{0}){10000000}",
        r"(?:\bx{0}|\B){10000000}",
        r"(?:[^\x00-\x{10FFFF}]{0}){10000000}",
        r"(?:(?:a{0}|\b)*){1000000}",
        r"(?:\b?){10000000}",
        r"(?:\b|(?:)){3000000}x",
        r"(?:(?:)(?:)(?:)(?:)(?:)(?:)(?:)(?:)(?:)a){300000}",
        r"(?:[^\x00-\x{10FFFF}]|\b){10000000}",
        r"(?:\b[^\x00-\x{10FFFF}]){10000000}",
        r"(?:\ba){10000000}",
    ],
)
def test_repetitions_of_the_empty_string_are_refused_as_the_dialect_refuses_them(pattern):
    assert accepted_or_refusal(pattern) == refusal_text(pattern)


@pytest.mark.parametrize(
    "pattern, text",
    [
        (r"\b{1000000}", "ab c\u00e9"),
        (r"(?:\b){0}", "ab"),
        (r"\b{0,3}x|\B{2,}y", "x yx yy"),
        (r"x\b*?", "x xx"),
        (r"(?m)(?:^){2,}\w", "a\nbc\n"),
        (r"(?:$|\b){0,5}?a", "a ba"),
        (r"(\b){3}\w+", "ab cd"),
        (r"(?:(?:){100}){800}c|(?:a{0}){80000}b", "abc"),
        ("(?:)" * 100_000 + "a", "aba"),
        (r"\b{2}+\w", "ab c"),
    ],
)
def test_repetitions_of_the_empty_string_match_once(pattern, text):
    assert spans(pattern, text) == reference(pattern, text)


def test_a_literal_far_past_the_size_limit_is_refused_for_its_size():
    assert refusal("\u00e9" * 8_000_000) == SIZE_REFUSAL


# The dialect builds an alternation of single characters, or one of classes, as one class: it fits the size limit
# however many branches it has, and it matches what the class matches. A mix of the two stays an alternation.
CASED = "aKks\u212a\u017f\u00e9\u00c9\u03c3\u03a3\u03c2" + "".join(chr(c) for c in range(0x410, 0x450))


@pytest.mark.parametrize(
    "flags, characters",
    [
        ("", CASED + "1_-" + "".join(chr(0x4E00 + k) for k in range(20_000))),
        ("(?i)", CASED),  # every branch a class of case variants
    ],
    ids=["characters", "case variants"],
)
def test_an_alternation_of_characters_is_their_class(flags, characters):
    rng = random.Random(3)
    alternation = flags + "|".join(rng.choice(characters) for _ in range(300_000))
    used = set(alternation[len(flags):].split("|"))
    as_class = flags + "[" + "".join(sorted(used)).replace("-", "\\-") + "]"
    text = "xKk\u212a \u00e9S\u03c2\u4e00-_\U00020000a\u017f\u03a3\u0416\u0436"
    assert spans(alternation, text) == spans(as_class, text) == reference(as_class, text)


@pytest.mark.parametrize("alternation", [
    "[bc]|" + "|".join(chr(0x4E00 + k % 20_000) for k in range(400_000)),
    "|".join(chr(0x4E00 + k % 20_000) for k in range(400_000)) + "|[bc]",
])
def test_a_large_alternation_of_characters_and_classes_is_refused_as_the_dialect_refuses_it(alternation):
    assert refusal_text(alternation) == SIZE_REFUSAL
    assert refusal(alternation) == SIZE_REFUSAL


def test_not_equal_property_is_the_complement():
    # The reference engine reads \p{gc!=Lu} as \p{gc=Lu}; the module keeps the stated meaning.
    assert spans(r"\p{gc!=Lu}", "aB1") == [(0, 1), (2, 3)]


def module(pattern, text):
    try:
        scanner = vk.PiiScanner([("x", pattern)])
    except ValueError:
        return None
    return [(start, end) for _, start, end in scanner.scan(text)]


@regex_grammar.differential_run()
@given(st.one_of(regex_grammar.patterns, regex_grammar.soup), regex_grammar.texts)
def test_agrees_with_the_reference_engine(pattern, text):
    expected = reference(pattern, text)
    found = module(pattern, text)
    assert (expected is None) == (found is None), f"accept/refuse differs for {pattern!r}"
    if expected is not None and text:
        assert found == expected
