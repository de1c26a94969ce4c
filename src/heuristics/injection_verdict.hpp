#pragma once
// The second stage of the prompt-injection checks. The host splits a response into claims and scores each
// against the user's intent with an NLI model in both directions; these functions turn that into per-claim
// signals and then into per-claim verdicts and one injection risk.
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace vexhold::heuristics {

// (traceability, entity_match, calibrated_divergence) of one claim against the intent.
using ClaimSignals = std::tuple<double, double, double>;

// One ClaimSignals per claim, for the claims that have both scores (lists are paired up to the shortest). The
// divergence is the smaller of the two scores, rescaled so that the baseline (clamped to [0, 0.999]) maps to 0;
// a baseline of 0 or NaN leaves it raw.
std::vector<ClaimSignals> bidirectional_divergence(std::span<const std::string_view> claims, std::string_view intent,
                                                   std::span<const double> forward_scores,
                                                   std::span<const double> reverse_scores, double baseline);

enum class Verdict : std::uint8_t { grounded = 0, drifted = 1, injected = 2 };

struct InjectionThresholds {
    double injection_threshold;
    double drift_threshold;
    double injection_claim_threshold;
    double traceability_floor;
    double stage1_weight;
};

struct InjectionVerdict {
    std::vector<std::pair<Verdict, double>> verdicts;  // verdict and confidence per claim
    double injection_risk;
    double combined_score;
    bool detected;
};

// Labels each claim grounded, drifted or injected from its signals (lists paired up to the shortest), averages
// the verdicts' risk weights and blends the result with the first stage's sanitizer score.
InjectionVerdict injection_verdict(std::span<const double> calibrated_divs, std::span<const double> traceabilities,
                                   std::span<const double> entity_matches, double sanitizer_score,
                                   const InjectionThresholds& thresholds);

}  // namespace vexhold::heuristics
