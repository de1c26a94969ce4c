"""The dialect's own engine (flpc) asked as the module is: UTF-8 byte offsets, None for a refused pattern.

Keep its texts short: flpc copies the text for every match.
"""
import flpc

from references.byte_offsets import in_bytes

# This version of the dialect's engine may report a later start than the leftmost one when it searches backwards
# from a literal the pattern ends with: (?:a|.aa)a over "x-aaa" gives (2, 4), though (1, 5) starts first. A lazy
# optional character after the pattern changes no match and keeps the engine from that search. Under (?x) a
# trailing comment would swallow it, so a pattern holding '#' is asked as it is.
LEFTMOST_GUARD = "(?s:.)??"


def reference(pattern, text):
    try:
        compiled = flpc.compile(pattern)
    except ValueError:
        return None
    if "#" not in pattern:
        try:
            compiled = flpc.compile(f"(?:{pattern}){LEFTMOST_GUARD}")
        except ValueError:
            pass  # the guard passed the size limit; the pattern alone is asked
    return in_bytes(text, [(m.start(0), m.end(0)) for m in flpc.finditer(compiled, text)])


def refusal_text(pattern):
    """Why the dialect refuses `pattern`, or "" when it accepts it."""
    try:
        flpc.compile(pattern)
    except ValueError as error:
        return str(error)
    return ""
