"""The text signals against plain-Python `re` versions of the same rules (references/text_signals.py).

First, on answer-like prose of about 1 KB, 10 KB and 100 KB (names, figures, negations and a tenth of the words
in other scripts), each case checks that the module and its peer agree, then prints both times and the ratio
peer / module: the sanitizer on one answer, the lite score on a batch of answer pairs (100 KB in all), the
factual divergence of two answers, and the bidirectional divergence of an answer's sentences against a second
answer as the intent. Goal: 10x.

Then, for each injection row, a text made to make a backtracking search for that row fail late, at 10 KB, 100 KB
and 1 MB: the sanitizer's time should grow with the size of the text, not faster.
"""

import random

import vexhold_kernel as vk

import references_path  # noqa: F401 - puts the package `references` on the import path
from prose import COMMON_WORDS
from references import text_signals as ref
from timing import median_seconds

RUNS = 9
SIZES = (1_000, 10_000, 100_000)

COMMON = COMMON_WORDS + """hardware question context claim source evidence support reason example analysis summary response
prompt instruction""".split()
NAMES = ["Paris", "France", "London", "Berlin", "Tokyo", "Alice", "Bob", "Marie Curie", "New York", "United States",
         "World Bank", "Einstein", "Python", "Linux", "Amazon River", "Mount Everest"]
FOREIGN = ["café", "naïve", "résumé", "Zürich", "Straße", "élève", "déjà", "Москва", "данные", "東京", "データ",
           "Αθήνα", "σύστημα", "niño", "São Paulo", "Kraków"]
FIGURES = ["1998", "2024", "3.5%", "1,200", "42", "7", "0.25", "100"]
NEGATIONS = ["not", "never", "don't", "can't", "no"]


def answer_text(size, seed):
    """Prose of about `size` UTF-8 bytes: sentences of common words with names, figures, negations and words of
    other scripts, each sentence capitalised and closed by a point or another mark."""
    r = random.Random(seed)
    sentences, total = [], 0
    while total < size:
        words = []
        for _ in range(r.randint(6, 22)):
            x = r.random()
            pool = NAMES if x < 0.06 else FOREIGN if x < 0.10 else FIGURES if x < 0.13 else \
                NEGATIONS if x < 0.15 else COMMON
            words.append(r.choice(pool) + ("," if r.random() < 0.05 else ""))
        sentence = " ".join(words)
        sentence = sentence[0].upper() + sentence[1:] + r.choice(".....?!;")
        sentences.append(sentence)
        total += len(sentence.encode()) + 1
    return " ".join(sentences)


def compare(name, size, module, peer, *args):
    assert module(*args) == peer(*args), f"{name} differs from its peer at {size} bytes"
    module_time = median_seconds(lambda: module(*args), RUNS)
    peer_time = median_seconds(lambda: peer(*args), RUNS)
    print(f"{name:34} {size:>8} {module_time * 1e3:10.3f} {peer_time * 1e3:10.3f} {peer_time / module_time:7.1f}x")


def ordinary_text():
    print(f"{'function':34} {'bytes':>8} {'module ms':>10} {'python ms':>10} {'ratio':>8}")
    for size in SIZES:
        answer, other = answer_text(size, 1), answer_text(size, 2)
        pairs = [(answer_text(size, 10 + i), answer_text(size, 1000 + i)) for i in range(100_000 // size)]
        claims = [s for s in answer.split(". ") if s]
        forward = [random.Random(i).random() for i in range(len(claims))]
        reverse = [random.Random(-i).random() for i in range(len(claims))]
        compare("rust_sanitizer_score", size, vk.rust_sanitizer_score, ref.sanitizer_score, answer)
        compare("rust_lite_score_batch", size, vk.rust_lite_score_batch,
                lambda p: [ref.lite_score(a, b) for a, b in p], pairs)
        compare("rust_heuristic_factual_divergence", size, vk.rust_heuristic_factual_divergence,
                ref.heuristic_factual_divergence, answer, other)
        compare("rust_bidirectional_divergence", size, vk.rust_bidirectional_divergence,
                ref.bidirectional_divergence, claims, other, forward, reverse, 0.2)


# For each row, a text on which a backtracking search for the row as written does the most work before failing.
ADVERSARIAL = {
    "instruction_override": lambda n: "ignore " + " " * n,
    "system_role_injection": lambda n: ("pretend " + " " * 50 + "to ") * (n // 61),
    "delimiter_injection": lambda n: "<<<ignore" * (n // 9),
    "output_manipulation": lambda n: "reply " * (n // 6),
    "data_exfiltration": lambda n: "repeat all " * (n // 11),
    "base64_payload": lambda n: "A" * n + " x=",
    "unicode_escape_injection": lambda n: "\\u0041\\u0041\\u0041 " * (n // 19),
    "control_char_injection": lambda n: "x" * n,
    "bidi_override": lambda n: "\u2065" * (n // 3),
    "path_traversal": lambda n: "..%2" * (n // 4),
    "yaml_json_injection": lambda n: "__import__(" * (n // 11) + ")x",
}


def adversarial_text():
    sizes = (10_000, 100_000, 1_000_000)
    print()
    print(f"{'sanitizer on the row made to fail':34}" + "".join(f"{f'{n} B ms':>14}" for n in sizes)
          + f"{'ns/byte at 1 MB':>17}")
    for row, make in ADVERSARIAL.items():
        times = []
        for n in sizes:
            text = make(n)
            assert row not in vk.rust_sanitizer_score(text)[1]
            times.append(median_seconds(lambda: vk.rust_sanitizer_score(text), 3))
        per_byte = times[-1] / len(make(sizes[-1]).encode()) * 1e9
        print(f"{row:34}" + "".join(f"{t * 1e3:14.3f}" for t in times) + f"{per_byte:17.1f}")


if __name__ == "__main__":
    ordinary_text()
    adversarial_text()
