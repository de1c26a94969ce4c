"""Common English words the benchmarks draw their generated prose from, and answer-like prose made of them."""

import random

COMMON_WORDS = """the of and to in is was that for it as with be on by this are from at or an which have not has were they
their but been one more also all new can other would there about than some into only its time may over after most
these first when any could such many made then them two years used like well between where system model answer
result data value number report because while should each both same during under three however those without
through before against within since another several large small high low long early later second third state city
country river company government market water energy power light sound music people family history science
research study method process service product design network software""".split()

CLAIMS = [
    "Revenue grew by 50% from 100 to 150 last year.", "Sales increased by 20% from 1,000 to 1,500 units.",
    "The firm was founded in 1998 by Dr. Smith and Mr. Jones.", "She was born in 1950 and died in 2010.",
    "There is a 30% chance of rain, e.g. in the north.", "Earth's population is about 8 billion today.",
    "The speed of light is 299,792 km/s in a vacuum.", "The total of 120 items matches the total 120 above.",
    "Prices rose 3.5% to 1,200 in 2024.", "It weighs 42 kg and measures 7 ft.", "Is this true? Yes!",
]


def claim_prose(size, seed):
    """Prose of about `size` bytes: sentences of common words, with a claim in every third sentence."""
    r = random.Random(seed)
    sentences, total = [], 0
    while total < size:
        if r.random() < 0.33:
            sentence = r.choice(CLAIMS)
        else:
            sentence = " ".join(r.choice(COMMON_WORDS) for _ in range(r.randint(6, 20)))
            sentence = sentence[0].upper() + sentence[1:] + r.choice("....?!")
        sentences.append(sentence)
        total += len(sentence) + 1
    return " ".join(sentences)
