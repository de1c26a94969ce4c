"""The BM25 index: its tokenizer, its scores against a plain-Python reference, ranking and unusual parameters."""
import math
import random
from collections import Counter

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import vexhold_kernel as vk

from references.bm25 import plus_one_idf, reference_terms


def reference_query(docs, query, n_results, k1=1.2, b=0.75):
    """Okapi BM25 with the plus-one idf, by a pass over every document, in the index's arithmetic grouping."""
    tokens = reference_terms(query)
    if not tokens or not docs:
        return []
    term_counts = [Counter(reference_terms(text)) for _, text in docs]
    lengths = [sum(counts.values()) for counts in term_counts]
    n = len(docs)
    average_length = float(sum(lengths)) / n
    df = Counter(term for counts in term_counts for term in counts)
    hits = []
    for i, ((doc_id, _), counts, length) in enumerate(zip(docs, term_counts, lengths)):
        score = 0.0
        for token in tokens:
            tf = counts.get(token)
            if tf:
                idf = plus_one_idf(n, float(df[token]))
                score += (((k1 + 1.0) * tf) * idf) / (k1 * ((1.0 - b) + (b * length) / average_length) + tf)
        if score > 0.0:
            hits.append((score, i, doc_id))
    hits.sort(key=lambda hit: (-hit[0], hit[1]))
    return [(doc_id, score) for score, _, doc_id in hits[:n_results]]


def index(docs, k1=1.2, b=0.75):
    bm25 = vk.RustBM25(k1, b)
    for doc_id, text in docs:
        bm25.add_document(doc_id, text)
    return bm25


# Words with case pairs beyond ASCII (final sigma, dotted capital I, sharp s), numbers of every kind, CJK.
VOCABULARY = ["x", "Y", "alpha", "Beta", "école", "ÉCOLE", "Straße", "ΟΔΟΣ", "οδος", "İstanbul", "naïve", "42",
              "x²", "½", "東京", "Ⅻ", "word7", "zeta", "Zeta", "q"]
SEPARATORS = [" ", "  ", "-", "_", "'", ", ", "!", "\u00a0", "\u2014", "\n"]


def texts(max_words):
    words = st.lists(st.tuples(st.sampled_from(VOCABULARY), st.sampled_from(SEPARATORS)), max_size=max_words)
    return words.map(lambda pairs: "".join(word + separator for word, separator in pairs))


def skewed_corpus(seed, size):
    """Texts shaped like natural language: a few words in nearly every document, some in a tenth of them, most in
    a handful, and some texts repeated. Over such an index the rare words of a query decide its best hits.
    Returns the documents and the words by kind."""
    rng = random.Random(seed)
    common = ["the", "of", "and", "to"]
    middling = [f"m{i}" for i in range(12)]
    rare = [f"r{i}" for i in range(size // 8)]
    docs = []
    for i in range(size):
        if docs and rng.random() < 0.1:
            docs.append((f"d{i}", rng.choice(docs)[1]))
            continue
        words = [rng.choice(common) for _ in range(rng.randint(2, 40))]
        words += rng.sample(middling, rng.randint(0, 2))
        words += [rng.choice(rare) for _ in range(rng.randint(0, 2))]
        rng.shuffle(words)
        docs.append((f"d{i}", " ".join(words)))
    return docs, {"common": common, "middling": middling, "rare": rare}


class TestAgainstReference:
    @settings(max_examples=200, deadline=None)
    @given(
        docs=st.lists(st.tuples(st.sampled_from(["a", "b", "c", "d"]), texts(12)), max_size=40),
        query=texts(6),
        n_results=st.integers(0, 50),
        k1=st.floats(0.0, 3.0),
        b=st.floats(0.0, 1.0),
    )
    def test_random_corpora_give_the_reference_scores_to_the_last_bit(self, docs, query, n_results, k1, b):
        assert index(docs, k1, b).query(query, n_results) == reference_query(docs, query, n_results, k1, b)

    @settings(max_examples=60, deadline=None)
    @given(
        seed=st.integers(0, 2**32 - 1),
        picks=st.lists(
            st.tuples(st.sampled_from(["common", "middling", "rare", "lead"]), st.integers(0, 10**6)),
            min_size=1,
            max_size=6,
        ),
        n_results=st.integers(1, 6),
        k1=st.floats(0.0, 3.0),
        b=st.floats(0.0, 1.0),
    )
    def test_skewed_corpora_give_the_reference_scores_to_the_last_bit(self, seed, picks, n_results, k1, b):
        docs, kinds = skewed_corpus(seed, 1500)
        # Always a rare word, so that the query's rarest term leads, and maybe again: a repeated word counts twice.
        kinds["lead"] = [kinds["rare"][seed % len(kinds["rare"])]]
        tokens = kinds["lead"] + [kinds[kind][i % len(kinds[kind])] for kind, i in picks]
        query = " ".join(random.Random(seed).sample(tokens, len(tokens)))
        assert index(docs, k1, b).query(query, n_results) == reference_query(docs, query, n_results, k1, b)

    def test_a_large_vocabulary(self):
        words = [f"w{i}" for i in range(200_000)]
        docs = [(f"d{i}", " ".join(words[i::100])) for i in range(100)]
        query = " ".join(words[::7]) + " w3 w3"
        assert index(docs).query(query, 10) == reference_query(docs, query, 10)


# Each text must give exactly the listed terms: the same index built from the terms joined by spaces scores
# every probe identically, which fails on a term split differently, missing or extra.
TOKENIZATION = [
    ("Don't STOP-me_now", ["don", "t", "stop", "me", "now"]),
    ("ÉCOLE école", ["école", "école"]),
    ("naïve e-mail", ["naïve", "e", "mail"]),
    ("ΟΔΟΣ ΣΑΣ", ["οδος", "σας"]),  # final sigma judged at each term's end
    ("Ⓐ x² ½ Ⅻ", ["ⓐ", "x²", "½", "ⅻ"]),  # a circled letter is Alphabetic; No and Nl are numbers
    ("हिन्दी", ["हिन", "दी"]),  # the vowel sign is Alphabetic, the virama is not
    ("𝐀𝟙 😀 ǅ", ["𝐀𝟙", "ǆ"]),  # beyond the Basic Multilingual Plane; a titlecase letter
    ("東京タワー", ["東京タワー"]),  # the prolonged sound mark is a letter
    ("a\u00a0b\u2014c\u3000d·e", ["a", "b", "c", "d", "e"]),
    ("!! -- __", []),
    ("", []),
]


@pytest.mark.parametrize("text, terms", TOKENIZATION)
def test_tokenization(text, terms):
    other = ("other", "filler words " + " ".join(terms[:1]))
    built = index([("d", text), other])
    expected = index([("d", " ".join(terms)), other])
    assert built.count() == expected.count() == 2
    for probe in terms + ["filler", " ".join(terms)]:
        assert built.query(probe, 5) == expected.query(probe, 5)


@pytest.mark.parametrize(
    "text, query, found",
    [
        # The full mapping lowers the dotted capital I to i and a combining dot, not to a plain i.
        ("İstanbul", "İSTANBUL", True),
        ("İstanbul", "istanbul", False),
        ("STRASSE", "straße", False),  # lowercased, never case-folded
        ("ǅ", "Ǆ", True),
    ],
)
def test_terms_compare_by_their_full_lowercase_mapping(text, query, found):
    assert bool(index([("d", text)]).query(query, 1)) is found


class TestRanking:
    def test_higher_term_frequency_ranks_first_and_a_repeated_query_term_counts_again(self):
        bm25 = index([("a", "x y"), ("b", "x x x")])
        once = bm25.query("x", 10)
        assert [doc_id for doc_id, _ in once] == ["b", "a"]
        assert bm25.query("x x", 10) == [(doc_id, 2 * score) for doc_id, score in once]

    @pytest.mark.parametrize("copies", [2, 20, 21, 60])
    def test_equal_scores_keep_the_order_of_addition(self, copies):
        ids = [f"d{i}" for i in range(copies)]
        hits = index([(doc_id, "same text") for doc_id in ids]).query("text", copies)
        assert [doc_id for doc_id, _ in hits] == ids
        assert len({score for _, score in hits}) == 1

    @pytest.mark.parametrize("query", ["the rare of", "rare the rare of"])
    @pytest.mark.parametrize("n_results", [1, 5, 39, 40, 41])
    def test_equal_scores_at_the_cut_keep_the_order_of_addition_in_a_large_index(self, query, n_results):
        # Forty copies of the one text holding the rare word tie; the cut falls among them or just past them.
        docs = [(f"copy{i}", "rare the of") for i in range(40)]
        docs += [(f"other{i}", "the of " + "and " * (i % 7)) for i in range(2000)]
        docs.insert(500, ("late", "rare the of and and"))
        hits = index(docs).query(query, n_results)
        assert hits == reference_query(docs, query, n_results)
        assert [doc_id for doc_id, _ in hits[:min(n_results, 40)]] == [f"copy{i}" for i in range(min(n_results, 40))]

    def test_a_term_in_every_document_still_scores(self):
        hits = index([("a", "x"), ("b", "x y")]).query("x", 5)
        assert len(hits) == 2 and all(score > 0.0 for _, score in hits)

    def test_ids_are_not_keys(self):
        bm25 = index([("same", "x"), ("same", "x y")])
        assert bm25.count() == 2
        assert [doc_id for doc_id, _ in bm25.query("x", 5)] == ["same", "same"]

    def test_a_document_without_terms_counts_and_lowers_the_average_length(self):
        docs = [("a", "x y"), ("b", "y")]
        bm25 = index(docs)
        before = bm25.query("x", 5)
        bm25.add_document("empty", "!!")
        assert bm25.count() == 3
        after = bm25.query("x", 5)
        assert after != before
        assert after == reference_query(docs + [("empty", "!!")], "x", 5)

    @pytest.mark.parametrize(
        "docs, query",
        [([], "x"), ([("a", "x")], ""), ([("a", "x")], "?! ..."), ([("a", "x")], "unknown")],
    )
    def test_nothing_to_find(self, docs, query):
        assert index(docs).query(query, 10) == []

    @pytest.mark.parametrize("n_results, expected", [(0, 0), (1, 1), (3, 3), (2**64 - 1, 3)])
    def test_n_results_caps_the_hits(self, n_results, expected):
        assert len(index([("a", "x"), ("b", "x"), ("c", "x y")]).query("x", n_results)) == expected

    @pytest.mark.parametrize("n_results, error", [(-1, OverflowError), (2**64, OverflowError), (1.5, TypeError)])
    def test_n_results_refusals(self, n_results, error):
        with pytest.raises(error) as caught:
            vk.RustBM25().query("x", n_results)
        assert caught.value.__notes__ == ["while processing 'n_results'"]

    def test_clear_empties_the_index_and_keeps_the_parameters(self):
        bm25 = index([("a", "x y"), ("b", "x")], k1=2.0, b=0.3)
        bm25.clear()
        assert bm25.count() == 0
        assert bm25.query("x", 5) == []
        docs = [("c", "x x y"), ("d", "x z z z")]
        for doc_id, text in docs:
            bm25.add_document(doc_id, text)
        assert bm25.query("x", 5) == reference_query(docs, "x", 5, k1=2.0, b=0.3)


class TestUnusualParameters:
    # k1 and b are used as given; only scores above 0 are hits, +inf among them and NaN never.
    @pytest.mark.parametrize(
        "k1, b, docs, query, expected",
        [
            # The length term cancels: -0.5 * ((1 - 2) + (2 * 3) / 2) + 1 is exactly +0.
            (-0.5, 2.0, [("a", "x y y"), ("b", "z")], "x", [("a", math.inf)]),
            (1.2, math.nan, [("a", "x"), ("b", "y")], "x", []),
            (math.inf, 0.75, [("a", "x"), ("b", "y")], "x", []),
            # A negative contribution: tf 3 over -2 + 3 is below zero, tf 1 over -2 + 1 above.
            (-2.0, 0.0, [("a", "x x x"), ("b", "x")], "x", [("b", -math.log(0.5 / 2.5 + 1.0) / -1.0)]),
        ],
    )
    def test_hits_are_the_scores_above_zero(self, k1, b, docs, query, expected):
        assert index(docs, k1, b).query(query, 5) == expected

    def test_zero_parameters_score_by_idf_alone(self):
        docs = [("a", "x y"), ("b", "x x x z")]
        assert index(docs, 0.0, 0.0).query("x z", 5) == reference_query(docs, "x z", 5, 0.0, 0.0)


def test_signatures_and_docstrings():
    assert vk.RustBM25.__text_signature__ == "(k1=1.2, b=0.75)"
    assert vk.RustBM25.__doc__.endswith("Rust-accelerated BM25 sparse retrieval engine.")
    expected = {
        "add_document": ("($self, doc_id, text)", "Add a document to the BM25 index."),
        "query": ("($self, query_text, n_results)", "Query the index, returning list of (doc_id, score) tuples."),
        "count": ("($self)", "Number of indexed documents."),
        "clear": ("($self)", "Clear all documents."),
    }
    for name, (signature, doc) in expected.items():
        method = getattr(vk.RustBM25, name)
        assert (method.__text_signature__, method.__doc__.split("\n--\n\n")[-1]) == (signature, doc)
