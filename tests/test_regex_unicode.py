"""The regex dialect's Unicode classes against its reference engine (`flpc`) on every code point.

The reference engine's tables are Unicode 15.0, as the module's (ICU 72) are, so no character is left out. It copies
its text for every match, so the code points go to it in chunks.
"""
import functools
import itertools
from collections import defaultdict

import flpc
import pytest

import vexhold_kernel as vk

CHUNK = 1 << 16


@functools.cache
def every_code_point():
    scalars = [chr(c) for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF]
    return ["".join(scalars[i:i + CHUNK]) for i in range(0, len(scalars), CHUNK)]


def character_at_byte(text):
    """Each character of `text` by the UTF-8 byte offset where it starts, and the offset of the end."""
    starts = itertools.accumulate((len(c.encode()) for c in text), initial=0)
    return {offset: i for i, offset in enumerate(starts)}


def matched_by_module(scanner, text):
    index = character_at_byte(text)
    return {ord(text[k]) for _, start, end in scanner.scan(text) for k in range(index[start], index[end])}


def matched_by_reference(compiled, text):
    return {ord(c) for m in flpc.finditer(compiled, text) for c in m.group(0)}


# \w \d \s, and the property classes whose PCRE2 form corrects PCRE2's own tables: Unicode 15.0 additions (L, Cn and
# the case closure of Ll) and properties PCRE2 gets wrong (Bidi_Mirrored, scx=Common, scx=Inherited).
@pytest.mark.parametrize(
    "pattern",
    [r"\w+", r"\d+", r"\s+", r"\p{L}+", r"\p{Cn}+", r"(?i)\p{Ll}+", r"\p{Bidi_Mirrored}+", r"\p{scx=Common}+",
     r"\p{scx=Inherited}+"],
)
def test_class_members_on_every_code_point(pattern):
    scanner, compiled = vk.PiiScanner([("c", pattern)]), flpc.compile(pattern)
    for chunk in every_code_point():
        assert matched_by_module(scanner, chunk) == matched_by_reference(compiled, chunk)


@functools.cache
def cased_characters():
    """Every character with a case mapping or folding, by the reference engine's tables: a union of case orbits."""
    compiled = flpc.compile(r"[\p{Changes_When_Casemapped}\p{Changes_When_Casefolded}]+")
    return "".join(m.group(0) for chunk in every_code_point() for m in flpc.finditer(compiled, chunk))


# A case-insensitive character is the class of its case variants; a case-insensitive class is closed over them.
@pytest.mark.parametrize("form", [r"(?i)\x{%x}", r"(?i)[\x{%x}]"])
def test_case_insensitive_character_matches_its_case_orbit(form):
    text = cased_characters()
    patterns = [form % ord(c) for c in text]
    index = character_at_byte(text)
    found = defaultdict(set)
    for category, start, _ in vk.PiiScanner([(str(i), p) for i, p in enumerate(patterns)]).scan(text):
        found[int(category)].add(text[index[start]])
    differing = {}
    for i, pattern in enumerate(patterns):
        expected = {m.group(0) for m in flpc.finditer(flpc.compile(pattern), text)}
        if found[i] != expected:
            differing[pattern] = (found[i], expected)
    assert not differing
