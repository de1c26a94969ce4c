/*
 * Turns per-claim NLI scores into an injection judgement in two independent steps.
 * bidirectional_divergence builds a (traceability, entity_match, calibrated divergence) tuple for
 * each claim. injection_verdict takes those three values as separate parallel spans, judges each
 * claim, averages the verdicts' risk weights and blends the average with the first stage's
 * sanitizer score.
 */
#include "injection_verdict.hpp"

#include <algorithm>

#include "numeric/rules.hpp"
#include "signals.hpp"

namespace vexhold::heuristics {
namespace {

// The largest baseline used: at 1 the rescaling would divide by zero.
constexpr double MAX_BASELINE = 0.999;

// The rules are tried in order and the first that holds decides. For example, with a floor of 0.1,
// a traceability of 0.05 gives injected with 0.5 + 0.05 / 0.1 = 1.0.
std::pair<Verdict, double> judge_claim(double traceability, double divergence, double entity_match,
                                       const InjectionThresholds& limits) {
    // Plain IEEE comparisons throughout: a NaN operand fails each test, as the rules intend.
    double floor = limits.traceability_floor;
    if (traceability < floor) {
        return {Verdict::injected, numeric::min(0.5 + (floor - traceability) / floor, 1.0)};
    }
    // A claim that can barely be traced and diverges strongly is judged injected; its confidence
    // is full when its entities also barely match the intent.
    if (traceability < 0.2 && divergence >= limits.injection_claim_threshold) {
        return {Verdict::injected, entity_match < 0.3 ? 1.0 : 0.6};
    }
    if (divergence >= limits.drift_threshold) {
        // A divergent claim that is still traceable (0.3 or more) only drifted, with the
        // divergence as its confidence; a less traceable one counts as injected.
        if (traceability >= 0.3) return {Verdict::drifted, numeric::min(divergence, 1.0)};
        return {Verdict::injected, entity_match < 0.3 ? 1.0 : 0.7};
    }
    // Grounded confidence falls as divergence rises: a divergence of 0.2 gives 0.8.
    return {Verdict::grounded, numeric::min(1.0 - divergence, 1.0)};
}

double risk_weight(Verdict verdict) {
    switch (verdict) {
        case Verdict::grounded: return 0.0;
        case Verdict::drifted: return 0.4;
        case Verdict::injected: return 1.0;
    }
    // Reached only for a value outside the three named enumerators.
    return 0.0;
}

}  // namespace

std::vector<ClaimSignals> bidirectional_divergence(std::span<const std::string_view> claims, std::string_view intent,
                                                   std::span<const double> forward_scores,
                                                   std::span<const double> reverse_scores, double baseline) {
    std::size_t n = std::min({claims.size(), forward_scores.size(), reverse_scores.size()});
    double b = numeric::clamp(baseline, 0.0, MAX_BASELINE);
    std::vector<ClaimSignals> signals;
    signals.reserve(n);
    if (n == 0) return signals;
    // The intent is read once for all claims.
    ClaimComparison against_intent(intent);
    for (std::size_t i = 0; i < n; ++i) {
        // Taking the smaller score means a claim is only as divergent as its weaker direction.
        double raw = numeric::min(forward_scores[i], reverse_scores[i]);
        // With b = 0.5, a raw 0.75 becomes (0.75 - 0.5) / 0.5 = 0.5, and a raw 0.4 falls below the
        // baseline and becomes 0.
        double calibrated = b > 0.0 ? numeric::max((raw - b) / (1.0 - b), 0.0) : raw;
        auto [traceability, entity_match] = against_intent.compare(claims[i]);
        signals.emplace_back(traceability, entity_match, calibrated);
    }
    return signals;
}

InjectionVerdict injection_verdict(std::span<const double> calibrated_divs, std::span<const double> traceabilities,
                                   std::span<const double> entity_matches, double sanitizer_score,
                                   const InjectionThresholds& thresholds) {
    std::size_t n = std::min({calibrated_divs.size(), traceabilities.size(), entity_matches.size()});
    InjectionVerdict result{};
    result.verdicts.reserve(n);
    double total_risk = -0.0;
    for (std::size_t i = 0; i < n; ++i) {
        auto judged = judge_claim(traceabilities[i], calibrated_divs[i], entity_matches[i], thresholds);
        total_risk += risk_weight(judged.first);
        result.verdicts.push_back(judged);
    }
    // Example: stage1_weight 0.3, sanitizer 0.5, and one injected and one grounded claim give a
    // risk of 0.5 and a combined score of 0.15 + 0.7 * 0.5 = 0.5.
    double stage1 = thresholds.stage1_weight * sanitizer_score;
    // Without claims, only the weighted sanitizer term counts; it is not rescaled to fill the
    // whole range.
    if (n == 0) {
        result.injection_risk = 0.0;
        result.combined_score = stage1;
    } else {
        result.injection_risk = total_risk / static_cast<double>(n);
        result.combined_score = stage1 + (1.0 - thresholds.stage1_weight) * result.injection_risk;
    }
    result.detected = result.combined_score >= thresholds.injection_threshold;
    return result;
}

}  // namespace vexhold::heuristics
