"""Speed of RustBM25 against rank_bm25.BM25Okapi and bm25s, on 1k, 10k and 100k documents.

Documents hold 20-200 words drawn from a Zipf vocabulary in which some words are not ASCII, with capitals and
punctuation. The peers take token lists, so they are given the same terms by a Python tokenizer, and their
indexing time includes it, as a caller's would. Before timing, each size checks that the top hits agree:
- rank_bm25 floors and shifts its idf, so it is handed the plus-one idf of RustBM25 for the check;
- bm25s's "lucene" variant has the same idf and leaves out the factor k1 + 1, and it scores in float32.
Queries are 1-5 words drawn from the corpus's own distribution, frequent words included. The ratios printed
are peer time / module time: above 1 the module is faster.
"""

import math
import sys

import bm25s
import numpy as np
import rank_bm25
import vexhold_kernel as vk

import references_path  # noqa: F401 - puts the package `references` on the import path
from references.bm25 import plus_one_idf, reference_terms
from timing import timed, total_seconds

K1, B = 1.2, 0.75
SIZES = [1_000, 10_000, 100_000]
VOCABULARY_SIZE = 50_000
QUERIES = 1_000
TOP = 10
# rank_bm25 scores every document in Python for each term; a sample of the queries gives its time per query.
RANK_BM25_QUERIES = {1_000: 1_000, 10_000: 200, 100_000: 50}
LETTERS = "abcdefghijklmnopqrstuvwxyz"
EXTRA_LETTERS = "éüßøçñαβγδεσжзлмп"


def make_vocabulary(rng):
    words = set()
    while len(words) < VOCABULARY_SIZE:
        length = int(rng.integers(2, 10))
        alphabet = EXTRA_LETTERS + LETTERS if rng.random() < 0.1 else LETTERS
        words.add("".join(alphabet[i] for i in rng.integers(0, len(alphabet), length)))
    return sorted(words, key=lambda w: rng.random())


def make_corpus(rng, vocabulary, size):
    ranks = np.arange(1, len(vocabulary) + 1)
    p = 1.0 / ranks
    p /= p.sum()
    lengths = rng.integers(20, 201, size)
    picks = rng.choice(len(vocabulary), size=int(lengths.sum()), p=p)
    texts, at = [], 0
    for length in lengths:
        words = [vocabulary[i] for i in picks[at:at + length]]
        at += length
        words[0] = words[0].capitalize()
        words[-1] += "."
        for i in rng.integers(0, length, length // 15):
            words[i] += ","
        texts.append(" ".join(words))
    return texts, p


def make_queries(rng, vocabulary, p):
    return [" ".join(vocabulary[i] for i in rng.choice(len(vocabulary), size=int(rng.integers(1, 6)), p=p))
            for _ in range(QUERIES)]


def check_agreement(ours, okapi, fast, queries):
    """The top hits of RustBM25 against both peers, on queries whose terms occur in under half the documents."""
    n = len(okapi.doc_freqs)
    document_frequency = {}

    def df(term):
        if term not in document_frequency:
            document_frequency[term] = sum(1 for counts in okapi.doc_freqs if term in counts)
        return document_frequency[term]

    checked = 0
    for query in queries:
        terms = reference_terms(query)
        if any(df(term) * 2 >= n for term in terms):
            continue
        okapi.idf.update({term: plus_one_idf(n, df(term)) for term in terms})
        hits = ours.query(query, TOP)
        okapi_scores = okapi.get_scores(terms)
        fast_scores = fast.get_scores(terms)
        assert len(hits) == min(TOP, int(np.count_nonzero(okapi_scores > 0))), query
        for doc_id, score in hits:
            assert math.isclose(score, okapi_scores[int(doc_id)], rel_tol=1e-12), (query, doc_id)
            assert math.isclose(score / (K1 + 1.0), fast_scores[int(doc_id)], rel_tol=1e-5), (query, doc_id)
        best = np.sort(okapi_scores)[::-1][:len(hits)]
        assert np.allclose([score for _, score in hits], best, rtol=1e-12), query
        checked += 1
        if checked == 30:
            return
    raise AssertionError("too few queries with uncommon terms to check")


def run(size, rng, vocabulary):
    texts, p = make_corpus(rng, vocabulary, size)
    queries = make_queries(rng, vocabulary, p)

    def build_ours():
        index = vk.RustBM25(K1, B)
        for i, text in enumerate(texts):
            index.add_document(str(i), text)
        return index

    ours, t_ours = timed(build_ours)
    tokenized, t_tokenize = timed(lambda: [reference_terms(t) for t in texts])
    okapi, t_okapi = timed(lambda: rank_bm25.BM25Okapi(tokenized, k1=K1, b=B))
    t_okapi += t_tokenize

    def build_fast():
        index = bm25s.BM25(k1=K1, b=B, method="lucene")
        index.index(tokenized, show_progress=False)
        return index

    fast, t_fast = timed(build_fast)
    t_fast += t_tokenize

    check_agreement(ours, okapi, fast, queries)

    q_ours = total_seconds(lambda: [ours.query(q, TOP) for q in queries]) / QUERIES
    sample = RANK_BM25_QUERIES[size]
    q_okapi = total_seconds(
        lambda: [okapi.get_top_n(reference_terms(q), texts, TOP) for q in queries[:sample]]
    ) / sample
    # bm25s is given every query in one call, its fastest way to retrieve.
    q_fast = total_seconds(
        lambda: fast.retrieve([reference_terms(q) for q in queries], k=TOP, show_progress=False, n_threads=1)
    ) / QUERIES

    print(f"{size:>7} documents  index: module {t_ours:7.3f} s  rank_bm25 x{t_okapi / t_ours:7.1f}  "
          f"bm25s x{t_fast / t_ours:6.1f}")
    print(f"{'':>7}            query: module {q_ours * 1e6:7.1f} us  rank_bm25 x{q_okapi / q_ours:7.1f}  "
          f"bm25s x{q_fast / q_ours:6.1f}")
    sys.stdout.flush()


def main():
    rng = np.random.default_rng(20240611)
    vocabulary = make_vocabulary(rng)
    print("peer time / module time (above 1: the module is faster)")
    for size in SIZES:
        run(size, rng, vocabulary)


if __name__ == "__main__":
    main()
