"""Plain-Python versions of the text checks, for differential tests and the benchmark.

The patterns are the checks' patterns as first written. Each function takes the engine that compiles them:
`dialect` (the dialect's own engine, `flpc`, for the differential tests; it is slow on long texts) or Python's
`re.compile` (for the benchmark, whose texts keep to ASCII prose, where the two agree).
"""

import functools
import math
import operator
import re

import flpc

from references.floats import format_float

WHITE_SPACE = ("\t\n\x0b\x0c\r \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a"
               "\u2028\u2029\u202f\u205f\u3000")


class _Dialect:
    def __init__(self, pattern):
        self._compiled = flpc.compile(pattern)

    def finditer(self, text):
        return flpc.finditer(self._compiled, text)

    def search(self, text):
        return flpc.search(self._compiled, text)

    def split(self, text):
        return flpc.split(self._compiled, text)


@functools.lru_cache(maxsize=None)
def dialect(pattern):
    return _Dialect(pattern)


@functools.lru_cache(maxsize=None)
def python_re(pattern):
    return re.compile(pattern)


def trim(text):
    return text.strip(WHITE_SPACE)


def words(text):
    return [w for w in re.split(f"[{WHITE_SPACE}]+", text) if w]


def parse_number_text(text):
    """The figure's value, or None when it is not ASCII digits with at most one point."""
    bare = text.replace(",", "")
    if not re.fullmatch(r"-?(?:[0-9]+\.?[0-9]*|\.[0-9]+)", bare):
        return None
    return float(bare)


# ---- sentences and chunks ---------------------------------------------------------------------------------------

ABBREVIATIONS = {"mr.", "ms.", "dr.", "sr.", "jr.", "st.", "vs.", "mrs.", "inc.", "ltd.", "etc.", "e.g.", "i.e.",
                 "u.s.", "u.k.", "prof.", "corp."}


def split_sentences(text):
    sentences, current = [], []
    for word in words(text):
        current.append(word)
        last = word[-1]
        if last in "!?" or (last == "." and word.strip("()[]{}\"'`").lower() not in ABBREVIATIONS):
            sentences.append(" ".join(current))
            current = []
    if current:
        sentences.append(" ".join(current))
    return sentences


def estimate(sentence):
    return len(sentence.encode()) // 4 + 1


def build_chunks(sentences, budget, overlap_ratio):
    if not sentences:
        return [""]
    chunks = []
    if overlap_ratio > 0:
        i = 0
        while i < len(sentences):
            total, end = estimate(sentences[i]), i + 1
            while end < len(sentences):
                total += estimate(sentences[end])
                if total > budget:
                    break
                end += 1
            chunks.append(" ".join(sentences[i:end]))
            step = (1 - overlap_ratio) * (end - i)
            i += max(math.floor(step), 1) if step >= 1 else 1
        return chunks
    current, total = [], 0
    for s in sentences:
        if current and total + estimate(s) > budget:
            chunks.append(" ".join(current))
            current, total = [current[-1]], estimate(current[-1])
        current.append(s)
        total += estimate(s)
    chunks.append(" ".join(current))
    return chunks


# ---- numeric claims ---------------------------------------------------------------------------------------------

PERCENT_CHANGE = (r"(?i)(?:grew|increased|decreased|dropped|rose|fell|declined|changed|gained|lost)\s+(?:by\s+)?"
                  r"(\d{1,10}(?:\.\d{1,10})?)\s*%.{0,80}?\b(?:from|of)\s+\$?([\d,]{1,20}(?:\.\d{1,10})?)\s*"
                  r"(?:million|billion|thousand|[MBKmk])?.{0,80}?\bto\s+\$?([\d,]{1,20}(?:\.\d{1,10})?)\s*"
                  r"(?:million|billion|thousand|[MBKmk])?")
YEAR = r"\b((?:1[0-9]|20)\d{2})\b"
BORN = r"(?i)born\s+(?:in\s+)?(\d{4})"
DIED = r"(?i)died\s+(?:in\s+)?(\d{4})"
FOUNDED = r"(?i)founded\s+(?:in\s+)?(\d{4})"
PROBABILITY = r"(?i)(-?\d{1,10}(?:\.\d{1,10})?)\s*(?:%|percent)\s+(?:probability|chance|likelihood|confidence)"
EARTH_POPULATION = r"(?i)earth.*?population.*?(\d+(?:\.\d+)?)\s*(billion|million)"
SPEED_OF_LIGHT = r"(?i)speed\s+of\s+light.*?(\d+(?:,\d+)*(?:\.\d+)?)\s*(km/s|m/s)"
TOTAL = r"(?i)total\s+(?:of\s+)?(\d+(?:,\d+)*(?:\.\d+)?)"
NUMBER_UNIT = (r"(?i)\b(\d{1,3}(?:,\d{3})*(?:\.\d+)?)\s*"
               r"(million|billion|trillion|thousand|percent|%|km|mi|kg|lb|m|ft)?\b")


def read_year(digits):
    return int(digits) if digits.isascii() else None


def verify_numeric(text, current_year, engine=dialect):
    issues, count = [], 0

    for m in engine(PERCENT_CHANGE).finditer(text):
        count += 1
        claimed, start, end = (parse_number_text(m.group(i)) for i in (1, 2, 3))
        if None in (claimed, start, end) or not start > 0:
            continue
        actual = abs(end - start) / start * 100.0
        if abs(actual - claimed) > 1.0:
            issues.append(("arithmetic", f"Claimed {format_float(claimed)}% change from {format_float(start)} to "
                           f"{format_float(end)}, but actual change is {actual:.1f}%", "error", m.group(0)))

    def years(pattern):
        found = (read_year(m.group(1)) for m in engine(pattern).finditer(text))
        return [y for y in found if y is not None]

    mentioned = years(YEAR)
    count += len(mentioned)
    issues += [("date_logic", f"Year {y} is in the far future (current: {current_year})", "warning", str(y))
               for y in mentioned if y > current_year + 5]
    issues += [("date_logic", f"Death year {d} is before birth year {b}", "error", f"born {b}, died {d}")
               for b in years(BORN) for d in years(DIED) if d < b]
    issues += [("date_logic", f"Founded in {f} is in the future", "error", f"founded {f}")
               for f in years(FOUNDED) if f > current_year]

    for m in engine(PROBABILITY).finditer(text):
        count += 1
        p = parse_number_text(m.group(1))
        if p is not None and p > 100.0:
            issues.append(("probability", f"Probability {format_float(p)}% exceeds 100%", "error", m.group(0)))
        elif p is not None and p < 0.0:
            issues.append(("probability", f"Negative probability {format_float(p)}%", "error", m.group(0)))

    for pattern, small_unit, low, high, label, tail in [
        (EARTH_POPULATION, "million", 6.0, 12.0, "earth_population", " outside expected range [6-12] billion"),
        (SPEED_OF_LIGHT, "m/s", 200000.0, 400000.0, "speed_of_light_km",
         ", outside expected range [200000-400000] km/s"),
    ]:
        m = engine(pattern).search(text)
        figure = m and parse_number_text(m.group(1))
        if figure is None or m is None:
            continue
        scaled = figure / 1000.0 if m.group(2).lower() == small_unit else figure
        if scaled < low or scaled > high:
            issues.append(("magnitude", f"{label}: {format_float(figure)} {m.group(2)}{tail}", "warning",
                           m.group(0)))

    totals = [t for t in (parse_number_text(m.group(1)) for m in engine(TOTAL).finditer(text)) if t is not None]
    issues += [("internal", f"Inconsistent totals: {format_float(totals[0])} vs {format_float(t)}", "error",
                f"total {format_float(totals[0])} ... total {format_float(t)}")
               for t in totals[1:] if abs(t - totals[0]) > max(totals[0], 1.0) * 0.01]

    count += sum(1 for _ in engine(NUMBER_UNIT).finditer(text))
    return count, issues, all(i[2] != "error" for i in issues)


# ---- reasoning steps --------------------------------------------------------------------------------------------

STEP_NUMBER = r"(?:^|\n)\s*(?:Step\s+)?\d+[.):]"
STEP_BULLET = r"(?m)^\s*[-*•]\s+(.+)$"
STEP_TRANSITION = r"(?i)(?:^|\n)(?:First|Second|Third|Next|Then|Finally|Therefore|Thus|Hence|So)[,]?\s+"


def extract_reasoning_steps(text, engine=dialect):
    for steps in (
        [s for s in map(trim, engine(STEP_NUMBER).split(text)) if s],
        [trim(m.group(1)) for m in engine(STEP_BULLET).finditer(text)],
        [s for s in map(trim, engine(STEP_TRANSITION).split(text)) if s],
        [s for s in map(trim, re.split(r"[.!?]", text)) if len(s.encode()) > 10],
    ):
        if len(steps) >= 2:
            return steps
    return []


# ---- arithmetic -------------------------------------------------------------------------------------------------

ARITH_OPERATORS = {
    "+": operator.add, "-": operator.sub, "*": operator.mul,
    "/": lambda a, b: a / b if b else ieee_divide(a, b),
}
ARITH_TOKEN = re.compile(rf"[{WHITE_SPACE}]+|([0-9.][0-9.,]*)|([-+*/()×·÷])|(.)")


def eval_arithmetic(expr):
    """Recursive descent over the tokens; NaN for anything that is not a finite expression."""
    tokens = []
    for m in ARITH_TOKEN.finditer(expr):
        number, op, other = m.groups()
        if other is not None:
            return math.nan
        if number is not None:
            value = parse_number_text(number)
            if value is None:
                return math.nan
            tokens.append(value)
        elif op is not None:
            tokens.append({"×": "*", "·": "*", "÷": "/"}.get(op, op))
    pos = 0

    def peek():
        return tokens[pos] if pos < len(tokens) else None

    def factor():
        nonlocal pos
        token = peek()
        pos += 1
        if isinstance(token, float):
            return token
        if token == "(":
            value = expr_()
            if value is None or peek() != ")":
                return None
            pos += 1
            return value
        if token == "-":
            value = factor()
            return None if value is None else -value
        return None

    def chain(operand, operators):
        """Operands joined by any of `operators`, applied from the left."""
        nonlocal pos
        value = operand()
        while value is not None and peek() in operators:
            op = tokens[pos]
            pos += 1
            rhs = operand()
            if rhs is None:
                return None
            value = ARITH_OPERATORS[op](value, rhs)
        return value

    def expr_():
        return chain(lambda: chain(factor, ("*", "/")), ("+", "-"))

    value = expr_() if tokens else None
    if value is None or pos != len(tokens) or not math.isfinite(value):
        return math.nan
    return value


def ieee_divide(a, b):
    """a / b for b == ±0, as IEEE 754 gives it (Python raises instead)."""
    if a == 0 or math.isnan(a):
        return math.nan
    return math.copysign(math.inf, a) * math.copysign(1.0, b)
