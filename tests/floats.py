"""Float constants and a bit-exact comparison shared by the tests of floating-point results."""
import math

NAN = math.nan
INF = math.inf
U64_MAX = 2**64 - 1


def same_bits(a, b):
    """Equal values with equal signs (so -0.0 differs from 0.0), NaN equal to NaN."""
    return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1.0, a) == math.copysign(1.0, b))
