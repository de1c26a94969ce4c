/*
 * Binds the text-comparison signals, the sanitizer, lite scoring and the injection verdict, and
 * converts the verdict records. A Verdict crosses as its unsigned 8-bit code. An InjectionVerdict
 * crosses as a (verdicts, injection_risk, combined_score, detected) tuple whose verdicts list
 * holds (code, confidence) pairs. verdict_with_thresholds spreads the threshold bundle of
 * injection_verdict into separate parameters, so the host can pass or default each threshold on
 * its own.
 */
#include <tuple>

#include "bindings.hpp"
#include "heuristics/factual_divergence.hpp"
#include "heuristics/injection_verdict.hpp"
#include "heuristics/lite_score.hpp"
#include "heuristics/logical_divergence.hpp"
#include "heuristics/sanitizer.hpp"
#include "heuristics/signals.hpp"

namespace vexhold::ffi {

// A verdict reaches the host as its code: 0 grounded, 1 drifted, 2 injected.
template <>
struct Caster<heuristics::Verdict> {
    // The code is the enum's underlying value cast to uint8, so reordering the enumerators changes
    // the code the host sees.
    static PyObject* cast(heuristics::Verdict v) { return to_python(static_cast<std::uint8_t>(v)); }
};

template <>
struct Caster<heuristics::InjectionVerdict> {
    // verdicts is moved out of the by-value record, and each pair keeps the Verdict first and the
    // confidence second.
    static PyObject* cast(heuristics::InjectionVerdict v) {
        using Record = std::tuple<std::vector<std::pair<heuristics::Verdict, double>>, double, double, bool>;
        return to_python(Record(std::move(v.verdicts), v.injection_risk, v.combined_score, v.detected));
    }
};

}  // namespace vexhold::ffi

namespace vexhold::bindings {
namespace {

using namespace heuristics;

// The positional brace list builds the thresholds aggregate that injection_verdict takes. It must
// match that aggregate's member order, because a mismatch would assign thresholds to the wrong
// fields without any error.
InjectionVerdict verdict_with_thresholds(std::span<const double> calibrated_divs,
                                         std::span<const double> traceabilities,
                                         std::span<const double> entity_matches, double sanitizer_score,
                                         double injection_threshold, double drift_threshold,
                                         double injection_claim_threshold, double traceability_floor,
                                         double stage1_weight) {
    return injection_verdict(calibrated_divs, traceabilities, entity_matches, sanitizer_score,
                             {injection_threshold, drift_threshold, injection_claim_threshold, traceability_floor,
                              stage1_weight});
}

constexpr const char* BIDIRECTIONAL_DIVERGENCE_DOC =
    "Per-claim bidirectional divergence scoring for injection detection.\n"
    "\n"
    "For each claim, computes traceability, entity overlap, and\n"
    "baseline-calibrated divergence against the intent.\n"
    "\n"
    "Args:\n"
    "    claims: List of claim strings.\n"
    "    intent: The original intent string.\n"
    "    forward_scores: NLI scores (intent \u2192 claim) per claim.\n"
    "    reverse_scores: NLI scores (claim \u2192 intent) per claim.\n"
    "    baseline: Expected normal divergence (calibration baseline).\n"
    "\n"
    "Returns:\n"
    "    List of (traceability, entity_match, calibrated_divergence) tuples.";

constexpr const char* INJECTION_VERDICT_DOC =
    "Multi-signal injection verdict per claim.\n"
    "\n"
    "Args:\n"
    "    calibrated_divs: Baseline-calibrated divergences per claim.\n"
    "    traceabilities: Content-word overlap per claim.\n"
    "    entity_matches: Entity Jaccard overlap per claim.\n"
    "    injection_threshold: Combined score threshold.\n"
    "    drift_threshold: Per-claim drift threshold.\n"
    "    injection_claim_threshold: High-divergence + low-trace threshold.\n"
    "    traceability_floor: Below this = fabrication override.\n"
    "    stage1_weight: Weight of sanitizer in combined score.\n"
    "    sanitizer_score: Stage 1 sanitizer score.\n"
    "\n"
    "Returns:\n"
    "    Tuple of (verdicts, injection_risk, combined_score, detected) where\n"
    "    verdicts is list of (verdict_code, confidence) \u2014 0=grounded, 1=drifted, 2=injected.";

}  // namespace

// Argument names are in C++ parameter order, since the i-th name binds the i-th parameter.
void define_text_signals(ffi::Definitions& d) {
    using ffi::arg;
    d.function<entity_overlap>("rust_entity_overlap", {arg("text_a"), arg("text_b")},
                               "Entity overlap between two texts (Jaccard of proper nouns).");
    d.function<numerical_consistency>("rust_numerical_consistency", {arg("text_a"), arg("text_b")},
                                      "Numerical consistency check between two texts.");
    d.function<negation_flip>("rust_negation_flip", {arg("claim"), arg("source")},
                              "Detect negation flip between claim and source.");
    d.function<traceability>("rust_traceability", {arg("claim"), arg("source")},
                             "Content word traceability (fraction of claim words in source).");
    d.function<bidirectional_divergence>(
        "rust_bidirectional_divergence",
        {arg("claims"), arg("intent"), arg("forward_scores"), arg("reverse_scores"), arg("baseline")},
        BIDIRECTIONAL_DIVERGENCE_DOC);
    // An omitted threshold is replaced by its default object before conversion. For example,
    // omitting drift_threshold passes 0.6, while sanitizer_score has no default and must be
    // supplied.
    d.function<verdict_with_thresholds>(
        "rust_injection_verdict",
        {arg("calibrated_divs"), arg("traceabilities"), arg("entity_matches"), arg("sanitizer_score"),
         arg("injection_threshold") = 0.7, arg("drift_threshold") = 0.6, arg("injection_claim_threshold") = 0.75,
         arg("traceability_floor") = 0.15, arg("stage1_weight") = 0.3},
        INJECTION_VERDICT_DOC);
    d.function<sanitizer_score>("rust_sanitizer_score", {arg("text")});
    d.function<word_overlap>("rust_word_overlap", {arg("text_a"), arg("text_b")});
    d.function<lite_score>("rust_lite_score", {arg("premise"), arg("hypothesis")});
    d.function<lite_score_batch>("rust_lite_score_batch", {arg("pairs")});
    // The two divergence bindings order their texts differently: the logical one takes
    // (text_output, prompt) and the factual one takes (context, text_output).
    d.function<heuristic_logical_divergence>("rust_heuristic_logical_divergence",
                                             {arg("text_output"), arg("prompt")});
    d.function<heuristic_factual_divergence>("rust_heuristic_factual_divergence",
                                             {arg("context"), arg("text_output")});
}

}  // namespace vexhold::bindings
