#pragma once
// Reduction of premise-by-hypothesis chunk score matrices, claim attribution, coverage and confusion counts.
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "numeric/neutral.hpp"

namespace vexhold::stats {

// What stands in for a hypothesis chunk that has no scores.
using numeric::NEUTRAL_SCORE;

struct ChunkAggregate {
    double overall;
    std::vector<double> per_hypothesis;
};

// `flat_scores` is an n_prem x n_hyp row-major matrix; cells beyond the end of a short list are missing.
// `inner_agg` "mean" or "min" (else maximum) reduces each hypothesis column; `outer_agg` "trimmed_mean" or
// "max" (else mean) reduces the per-hypothesis scores.
ChunkAggregate aggregate_chunk_scores(std::span<const double> flat_scores, std::uint64_t n_prem,
                                      std::uint64_t n_hyp, std::string_view inner_agg, std::string_view outer_agg);

// As above, with the overall score weighted by each column's mean confidence.
ChunkAggregate aggregate_chunk_scores_confidence_weighted(std::span<const double> flat_scores,
                                                          std::span<const double> flat_confidences,
                                                          std::uint64_t n_prem, std::uint64_t n_hyp,
                                                          std::string_view inner_agg);

struct ClaimAttribution {
    std::vector<double> min_divergence;
    std::vector<std::uint64_t> source_index;
};

// For each claim row of an n_claims x n_src matrix, the lowest divergence and the first source that has it.
ClaimAttribution reduce_claim_attribution(std::span<const double> flat_divergences, std::uint64_t n_claims,
                                          std::uint64_t n_src);

// The share and the count of divergences strictly below the threshold.
std::pair<double, std::uint64_t> coverage_from_divergences(std::span<const double> divergences,
                                                           double support_threshold) noexcept;

struct ConfusionCounts {
    std::uint64_t tp, tn, fp, fn;
};

// Scores at or above the threshold are predicted positive.
ConfusionCounts confusion_counts_threshold(std::span<const double> scores, const std::vector<bool>& labels,
                                           double threshold);

}  // namespace vexhold::stats
