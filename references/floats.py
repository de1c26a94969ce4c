"""Float constants, a bit-exact comparison and the module's number text, shared by the tests of floating-point
results."""
import math
from decimal import Decimal

NAN = math.nan
INF = math.inf
U64_MAX = 2**64 - 1


def same_bits(a, b):
    """Equal values with equal signs (so -0.0 differs from 0.0), NaN equal to NaN."""
    return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1.0, a) == math.copysign(1.0, b))


def format_float(x):
    """Shortest text that reads back to x, without exponent: repr holds the shortest round-trip digits, Decimal
    places the point."""
    if math.isnan(x):
        return "NaN"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    text = repr(x)
    if "e" in text:
        text = format(Decimal(text), "f")
    return text[:-2] if text.endswith(".0") else text
