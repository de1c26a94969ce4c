"""The dialect's own engine (flpc) asked as the module is: UTF-8 byte offsets, None for a refused pattern.

Keep its texts short: flpc copies the text for every match, and the search below compiles a pattern per start.
flpc also keeps every pattern it compiles in a cache without bound (about 10 MB for one near the size limit), so
each question here empties that cache once answered: long differential runs would otherwise exhaust memory.
"""
import functools

import flpc

from references.byte_offsets import in_bytes


def _purging(question):
    """`question`, followed by emptying flpc's cache of compiled patterns."""
    @functools.wraps(question)
    def asked(*args):
        try:
            return question(*args)
        finally:
            flpc.purge()
    return asked


@_purging
def reference(pattern, text):
    try:
        compiled = flpc.compile(pattern)
    except ValueError:
        return None
    # Under (?x) a trailing comment would swallow the group _leftmost_first wraps the pattern in; and the wrapping
    # may pass the size or nesting limits the pattern itself keeps within.
    if "#" not in pattern:
        try:
            return in_bytes(text, _leftmost_first(pattern, text))
        except ValueError:
            pass
    return in_bytes(text, [(m.start(0), m.end(0)) for m in flpc.finditer(compiled, text)])


def _leftmost_first(pattern, text):
    """The successive matches, each found by a search anchored at the start of the text.

    This version of the dialect's engine may report a later start than the leftmost one when its unanchored search
    works backwards from a literal the pattern holds: (?:a|.aa)a over "x-aaa" gives (2, 4), though (1, 5) starts
    first. Anchored, it searches forwards only: \\A(?s:.){k} moves to the search's start with the text before it
    in view, and a lazy (?s:.)*? then tries every later start in order, so group 1 is the leftmost-first match.
    """
    searches = {}

    def find(start):
        if start > len(text):
            return None
        if start not in searches:
            searches[start] = flpc.compile(rf"\A(?s:.){{{start}}}(?s:.)*?({pattern})")
        m = flpc.search(searches[start], text)
        return (m.start(1), m.end(1)) if m else None

    spans, start, last_end = [], 0, None
    while (found := find(start)) is not None:
        # An empty match where the previous one ended is skipped: the search resumes one character later.
        if found[0] == found[1] == last_end and (found := find(last_end + 1)) is None:
            break
        spans.append(found)
        start = last_end = found[1]
    return spans


@_purging
def refusal_text(pattern):
    """Why the dialect refuses `pattern`, or "" when it accepts it."""
    try:
        flpc.compile(pattern)
    except ValueError as error:
        return str(error)
    return ""
