"""Spans found by Python's engines, in characters, moved to the UTF-8 byte offsets the module reports."""


def in_bytes(text, spans):
    """`spans` with their last two items, character offsets into `text`, turned into UTF-8 byte offsets."""
    offsets = [0]
    for ch in text:
        offsets.append(offsets[-1] + len(ch.encode()))
    return [(*head, offsets[start], offsets[end]) for *head, start, end in spans]
