"""The plain-Python tokenizer and idf of the BM25 index, shared by the tests and the benchmark."""
import math
import re

TERM = re.compile(r"[^\W_]+")


def reference_terms(text):
    """Python's \\w differs from the index's term characters only on marks and a few symbols with the
    Alphabetic property; the random corpora of the tests and the benchmark use neither."""
    return [term.lower() for term in TERM.findall(text)]


def plus_one_idf(n, df):
    return math.log(((n - df) + 0.5) / (df + 0.5) + 1.0)
