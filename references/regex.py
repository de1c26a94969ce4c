"""The dialect's own engine (flpc) asked as the module is: UTF-8 byte offsets, None for a refused pattern.

Keep its texts short: flpc copies the text for every match.
"""
import flpc

from references.byte_offsets import in_bytes


def reference(pattern, text):
    try:
        compiled = flpc.compile(pattern)
    except ValueError:
        return None
    return in_bytes(text, [(m.start(0), m.end(0)) for m in flpc.finditer(compiled, text)])


def refusal_text(pattern):
    """Why the dialect refuses `pattern`, or "" when it accepts it."""
    try:
        flpc.compile(pattern)
    except ValueError as error:
        return str(error)
    return ""
