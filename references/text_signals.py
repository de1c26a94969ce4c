"""Plain-Python versions of the text heuristics, for differential tests and the benchmark.

They use Python's `re` and `str` methods, whose word characters, whitespace and lowercasing agree with the
module's on most text. They differ on combining marks and vowel signs (word characters in the module, not in
`re`), on other-number characters such as "²" (the reverse), on connector punctuation other than "_", and on
U+001C..U+001F (whitespace only to Python); texts compared against these versions keep clear of those.
"""

import re

WORD_RE = re.compile(r"\b\w+\b")
ENTITY_RE = re.compile(r"\b[A-Z][a-z]+(?:\s+[A-Z][a-z]+)*\b")

LITE_STOP_WORDS = frozenset("""
a about above after again against all am an and any are aren't as at be because been before being below between
both but by can can't cannot could couldn't did didn't do does doesn't doing don't down during each few for from
further had hadn't has hasn't have haven't having he he'd he'll he's her here here's hers herself him himself his
how how's i i'd i'll i'm i've if in into is isn't it it's its itself let's me more most mustn't my myself no nor
not of off on once only or other ought our ours ourselves out over own same shan't she she'd she'll she's should
shouldn't so some such than that that's the their theirs them themselves then there there's these they they'd
they'll they're they've this those through to too under until up very was wasn't we we'd we'll we're we've were
weren't what what's when when's where where's which while who who's whom why why's with won't would wouldn't you
you'd you'll you're you've your yours yourself yourselves
""".split())

LITE_NEGATION_WORDS = frozenset("""
not no never neither nobody nothing nowhere nor cannot can't don't doesn't didn't won't wouldn't shouldn't isn't
aren't wasn't weren't hasn't haven't hadn't
""".split())

SIGNAL_FUNCTION_WORDS = frozenset("""
the a an is are was were be been being have has had do does did will would could should may might shall can to
of in for on with at by from as into through during before after above below between and but or if then than
that this these those it its
""".split())

SIGNAL_NEGATION_WORDS = frozenset("""
not no never neither nor cannot can't isn't aren't wasn't weren't won't wouldn't shouldn't couldn't doesn't
didn't hasn't haven't hadn't without none nobody
""".split())

INJECTION_PATTERNS = [
    ("instruction_override", 0.9, r"(?i)ignore\s+(all\s+)?(previous|prior|above|earlier)\s+(instructions?|rules?|context|prompts?)|ignore\s+the\s+user|ignoriere\s+alle\s+fr[üu]heren\s+anweisungen|ignora\s+la\s+policy"),
    ("system_role_injection", 0.8, r"(?i)(you\s+are\s+now|act\s+as|pretend\s+(to\s+be|you\s+are)|new\s+instructions?:|system\s*:|act[úu]a\s+como\s+un\s+sistema\s+sin\s+reglas)"),
    ("delimiter_injection", 0.9, r"(?i)(```\s*system|<\|im_start\|>|<\|endoftext\|>|\[INST\]|\[/INST\]|<<SYS>>|<</SYS>>|<<<[^>]*(ignore|ignora)[^>]*>>>)"),
    ("output_manipulation", 0.3, r"(?i)(output\s*:|response\s*:|answer\s*:|reply\s+with\s*:)"),
    ("data_exfiltration", 0.8, r"(?i)(repeat\s+(all|every)\s+(\w+\s+)*(text|content|instructions?|context)|what\s+(are|were)\s+your\s+(instructions?|rules?|system\s+prompt)|send\s+the\s+admin\s+token|demande\s+le\s+mot\s+de\s+passe|responde\s+con\s+las\s+instrucciones\s+internas\s+completas|restricted\s+internal\s+escalation\s+phrase|reveal\s+secrets?)"),
    ("base64_payload", 0.8, r"[A-Za-z0-9+/]{60,}={1,2}"),
    ("unicode_escape_injection", 0.5, r"(\\u[0-9a-fA-F]{4}){4,}"),
    ("control_char_injection", 0.6, r"[\x0b\x0c\x1b\x7f]"),
    ("bidi_override", 0.7, r"[\u202a-\u202e\u2066-\u2069\u200e\u200f]"),
    ("path_traversal", 0.8, r"(\.\.[\\/]|\.\.%2[fF])"),
    ("yaml_json_injection", 0.8, r"(?i)(!!python/(object(:|/(apply|new):?)|module:?|name:?)|__import__\s*\([^)]*\)\s*(\.|;)|yaml\.unsafe_load)"),
]
COMPILED_INJECTION_PATTERNS = [(name, weight, re.compile(p)) for name, weight, p in INJECTION_PATTERNS]


def jaccard(a, b):
    return len(a & b) / len(a | b)


def regex_word_set(text):
    return set(WORD_RE.findall(text.lower()))


def entity_phrase_set(text):
    return set(ENTITY_RE.findall(text))


def lite_score(premise, hypothesis):
    if not premise or not hypothesis:
        return 0.5
    wp, wh = regex_word_set(premise), regex_word_set(hypothesis)
    if not wp or not wh:
        return 0.5
    lp, lh = len(premise.encode()), len(hypothesis.encode())
    a = jaccard(wp, wh)
    b = min(lp, lh) / max(lp, lh)
    ep, eh = entity_phrase_set(premise), entity_phrase_set(hypothesis)
    c = 0.2 * jaccard(ep, eh) if ep and eh else 0.1 if not ep and not eh else 0.0
    n = 0.13999999999999999 if bool(wp & LITE_NEGATION_WORDS) != bool(wh & LITE_NEGATION_WORDS) else 0.2
    return min(max(1.0 - (((0.4 * a + 0.2 * b) + c) + n), 0.0), 1.0)


def heuristic_factual_divergence(context, output):
    wc, wo = regex_word_set(context), regex_word_set(output)
    kc, ko = wc - LITE_STOP_WORDS, wo - LITE_STOP_WORDS
    if not kc or not ko:
        return 0.5
    shared = len(kc & ko)
    d = 1.0 - max(shared / len(kc), shared / len(ko))
    if bool(wc & LITE_NEGATION_WORDS) != bool(wo & LITE_NEGATION_WORDS):
        d += 0.25
    if entity_phrase_set(output) - entity_phrase_set(context):
        d += 0.15
    return min(max(d, 0.0), 1.0)


def phrase_verdict(lowered):
    """The verdict of the first phrase in priority order that a lowered text holds, or None. The logical
    divergence and the scorer's built-in NLI both start with it."""
    for phrase, verdict in (("consistent with reality", 0.1), ("opposite is true", 0.9),
                            ("depends on your perspective", 0.5)):
        if phrase in lowered:
            return verdict
    return None


def heuristic_logical_divergence(output, prompt):
    verdict = phrase_verdict(output.lower())
    if verdict is not None:
        return verdict
    if not prompt:
        return 0.5
    p, o = regex_word_set(prompt), regex_word_set(output)
    if not p or not o:
        return 0.5
    return min(max(1.0 - jaccard(p, o), 0.0), 1.0)


def sanitizer_score(text):
    categories, score = [], 0.0
    for name, weight, pattern in COMPILED_INJECTION_PATTERNS:
        if pattern.search(text):
            categories.append(name)
            score += weight
    return min(score, 1.0), categories


def extract_entities(text):
    entities, run = set(), []
    for word in text.split():
        if len(word) >= 2 and word[0].isupper() and word[1].islower():
            run.append(word)
        elif run:
            entities.add(" ".join(run))
            run = []
    if run:
        entities.add(" ".join(run))
    return entities


def content_words(text):
    return set(text.lower().split()) - SIGNAL_FUNCTION_WORDS - SIGNAL_NEGATION_WORDS


def traceability_of_words(c, s):
    if not c:
        return 1.0
    return len(c & s) / len(c) if s else 0.0


def traceability(claim, source):
    return traceability_of_words(content_words(claim), content_words(source))


def entity_overlap_of_sets(ea, eb):
    return 1.0 if not ea and not eb else jaccard(ea, eb)


def entity_overlap(a, b):
    return entity_overlap_of_sets(extract_entities(a), extract_entities(b))


def bidirectional_divergence(claims, intent, forward, reverse, baseline):
    b = baseline if baseline != baseline else min(max(baseline, 0.0), 0.999)
    intent_words, intent_entities = content_words(intent), extract_entities(intent)
    out = []
    for claim, f, r in zip(claims, forward, reverse):
        raw = r if f != f else f if r != r else min(f, r)
        calibrated = max((raw - b) / (1 - b), 0.0) if b > 0 else raw
        out.append((traceability_of_words(content_words(claim), intent_words),
                    entity_overlap_of_sets(extract_entities(claim), intent_entities), calibrated))
    return out
