"""A short tour: review a model's answers, then watch a token stream and halt it when coherence collapses."""
import vexhold_kernel as vk

print(f"vexhold_kernel {vk.__version__}\n")

# Reviewing answers with the built-in backends: a word-overlap NLI estimate and a small store of facts.
scorer = vk.RustCoherenceScorer()
for prompt, action in [
    ("What color is the sky?", "The sky is blue"),
    ("What color is the sky?", "Bananas are an excellent source of potassium"),
]:
    approved, score = scorer.review(prompt, action)
    verdict = "approved" if approved else "refused"
    print(f"{prompt!r} -> {action!r}: {verdict}")
    print(f"    {score!r}")
print(f"    approved answers remembered: {scorer.history_len}\n")


# A host NLI model plugs in as a callback: here a toy one that finds "not" contradictory.
def toy_nli(premise, hypothesis):
    return 0.9 if " not " in f" {hypothesis} " else 0.1


strict = vk.RustCoherenceScorer(vk.VexholdConfig(coherence_threshold=0.7), nli_callback=toy_nli)
for action in ["The sky is blue", "The sky is not blue"]:
    approved, score = strict.review("What color is the sky?", action)
    print(f"host NLI, {action!r}: approved={approved}, score={score.score:.3f}")
print()

# Watching a token stream: each token is scored by a host callback; the run halts when a score falls below the
# hard limit, and the kernel stays off until it is reactivated.
scores = {"The": 0.9, " sky": 0.88, " is": 0.86, " made": 0.62, " of": 0.4, " cheese": 0.1}
kernel = vk.RustStreamingKernel()
session = kernel.stream_tokens(list(scores), lambda token: scores[token])
print(repr(session))
print(f"halted at token {session.halt_index}: {session.halt_reason}")
print(f"kept output: {session.output()!r}; kernel active: {kernel.is_active}")
print(f"while inactive, stream_output gives: {kernel.stream_output(list(scores), scores.get)!r}")
kernel.reactivate()
print(f"after reactivate: {kernel.stream_output(['The', ' sky', ' is', ' blue'], lambda t: 0.9)!r}")
