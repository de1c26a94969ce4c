#include "stats/aggregation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "numeric/rules.hpp"
#include "stats/checks.hpp"
#include "types/error.hpp"

namespace vexhold::stats {
namespace {

const ChunkAggregate& no_scores() {
    static const ChunkAggregate neutral{NEUTRAL_SCORE, {NEUTRAL_SCORE}};
    return neutral;
}

// One entry per hypothesis chunk, as the caller asked; a count beyond what a vector can hold fails as memory
// that cannot be had.
std::vector<double> neutral_scores(std::uint64_t n_hyp) { return std::vector<double>(n_hyp, NEUTRAL_SCORE); }

// Visits the positions of hypothesis column h (h, h + n_hyp, ... for at most n_prem premises) that lie below
// `limit`. Stops at the end of the list, so huge counts over a short list cost only what the list holds, and
// never forms a position that would overflow.
template <class Visit>
void for_each_in_column(std::size_t limit, std::uint64_t n_prem, std::uint64_t n_hyp, std::uint64_t h,
                        Visit&& visit) {
    if (h >= limit) return;
    std::uint64_t pos = h;
    for (std::uint64_t p = 0; p < n_prem; ++p) {
        visit(pos);
        if (limit - pos <= n_hyp) return;
        pos += n_hyp;
    }
}

enum class Inner { mean, min, max };

Inner inner_from(std::string_view name) noexcept {
    if (name == "mean") return Inner::mean;
    if (name == "min") return Inner::min;
    return Inner::max;
}

// Running reductions of one column, all three kept so one pass serves whichever the caller chose.
struct ColumnReduction {
    double sum = -0.0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    std::uint64_t count = 0;

    void add(double v) noexcept {
        sum += v;
        min = numeric::min(min, v);
        max = numeric::max(max, v);
        ++count;
    }
    double mean() const noexcept { return sum / static_cast<double>(count); }
    double result(Inner inner) const noexcept {
        if (count == 0) return NEUTRAL_SCORE;
        switch (inner) {
            case Inner::mean: return mean();
            case Inner::min: return min;
            case Inner::max: break;
        }
        return max;
    }
};

double mean_of(std::span<const double> values) noexcept {
    return numeric::sum(values) / static_cast<double>(values.size());
}

// The mean of the smallest three quarters (at least one) in ascending totalOrder.
double trimmed_mean(std::span<const double> values) {
    std::vector<double> sorted(values.begin(), values.end());
    numeric::sort_total_order(sorted);
    const auto quarter_trimmed = static_cast<std::size_t>(std::floor(0.75 * static_cast<double>(sorted.size())));
    const std::size_t k = std::max<std::size_t>(quarter_trimmed, 1);
    return numeric::sum(std::span<const double>(sorted).first(k)) / static_cast<double>(k);
}

}  // namespace

ChunkAggregate aggregate_chunk_scores(std::span<const double> flat_scores, std::uint64_t n_prem,
                                      std::uint64_t n_hyp, std::string_view inner_agg, std::string_view outer_agg) {
    if (flat_scores.empty() || n_prem == 0 || n_hyp == 0) return no_scores();
    const Inner inner = inner_from(inner_agg);
    std::vector<double> per_hypothesis = neutral_scores(n_hyp);
    const std::uint64_t filled = std::min<std::uint64_t>(n_hyp, flat_scores.size());
    for (std::uint64_t h = 0; h < filled; ++h) {
        ColumnReduction column;
        for_each_in_column(flat_scores.size(), n_prem, n_hyp, h, [&](std::uint64_t pos) { column.add(flat_scores[pos]); });
        per_hypothesis[h] = column.result(inner);
    }
    double overall;
    if (outer_agg == "trimmed_mean") overall = trimmed_mean(per_hypothesis);
    else if (outer_agg == "max") overall = numeric::max_of(per_hypothesis);
    else overall = mean_of(per_hypothesis);
    return {overall, std::move(per_hypothesis)};
}

ChunkAggregate aggregate_chunk_scores_confidence_weighted(std::span<const double> flat_scores,
                                                          std::span<const double> flat_confidences,
                                                          std::uint64_t n_prem, std::uint64_t n_hyp,
                                                          std::string_view inner_agg) {
    if (flat_scores.empty() || flat_confidences.empty() || n_prem == 0 || n_hyp == 0) return no_scores();
    const Inner inner = inner_from(inner_agg);
    // Cells are paired by position; beyond the shorter list neither is read.
    const std::size_t limit = std::min(flat_scores.size(), flat_confidences.size());
    std::vector<double> per_hypothesis = neutral_scores(n_hyp);
    double total_weight = -0.0;
    double weighted_sum = -0.0;
    const std::uint64_t filled = std::min<std::uint64_t>(n_hyp, limit);
    for (std::uint64_t h = 0; h < filled; ++h) {
        ColumnReduction scores;
        ColumnReduction confidences;
        for_each_in_column(limit, n_prem, n_hyp, h, [&](std::uint64_t pos) {
            scores.add(flat_scores[pos]);
            confidences.add(flat_confidences[pos]);
        });
        const double weight = confidences.count == 0 ? 0.0 : confidences.mean();
        per_hypothesis[h] = scores.result(inner);
        total_weight += weight;
        weighted_sum += per_hypothesis[h] * weight;
    }
    // Every later column is empty: it adds a weight of +0.0 and a weighted score of 0.5 * +0.0 to the sums.
    // Adding +0.0 a second time changes nothing, so one addition stands for all of them and huge counts over a
    // short list cost only what the list holds.
    if (filled < n_hyp) {
        total_weight += 0.0;
        weighted_sum += NEUTRAL_SCORE * 0.0;
    }
    // Below this total the weights carry no information (all zero, cancelling or NaN): fall back to the mean.
    const double overall = total_weight > 1e-9 ? weighted_sum / total_weight : mean_of(per_hypothesis);
    return {overall, std::move(per_hypothesis)};
}

ClaimAttribution reduce_claim_attribution(std::span<const double> flat_divergences, std::uint64_t n_claims,
                                          std::uint64_t n_src) {
    if (n_claims == 0) throw InvalidArgument("n_claims must be >= 1");
    if (n_src == 0) throw InvalidArgument("n_src must be >= 1");
    std::uint64_t cells = 0;
    if (__builtin_mul_overflow(n_claims, n_src, &cells)) throw InvalidArgument("n_claims * n_src overflow");
    if (flat_divergences.size() != cells) {
        throw InvalidArgument("flat_divergences length mismatch: expected " + std::to_string(cells) + ", got " +
                              std::to_string(flat_divergences.size()));
    }
    ClaimAttribution out;
    out.min_divergence.reserve(n_claims);
    out.source_index.reserve(n_claims);
    for (std::uint64_t i = 0; i < n_claims; ++i) {
        const std::span<const double> row = flat_divergences.subspan(i * n_src, n_src);
        double best = row[0];
        std::uint64_t best_index = 0;
        // Strictly less: ties keep the first source, and a NaN is never taken nor replaced.
        for (std::uint64_t j = 1; j < n_src; ++j) {
            if (row[j] < best) {
                best = row[j];
                best_index = j;
            }
        }
        out.min_divergence.push_back(best);
        out.source_index.push_back(best_index);
    }
    return out;
}

std::pair<double, std::uint64_t> coverage_from_divergences(std::span<const double> divergences,
                                                           double support_threshold) noexcept {
    const auto supported = static_cast<std::uint64_t>(std::count_if(
        divergences.begin(), divergences.end(), [support_threshold](double d) { return d < support_threshold; }));
    if (divergences.empty()) return {0.0, 0};
    return {static_cast<double>(supported) / static_cast<double>(divergences.size()), supported};
}

ConfusionCounts confusion_counts_threshold(std::span<const double> scores, const std::vector<bool>& labels,
                                           double threshold) {
    if (scores.size() != labels.size()) throw InvalidArgument("scores and labels must have same length");
    if (!std::isfinite(threshold)) throw InvalidArgument("threshold must be finite");
    require_all_finite(scores, "scores must be finite");
    ConfusionCounts counts{0, 0, 0, 0};
    for (std::size_t i = 0; i < scores.size(); ++i) {
        const bool predicted = scores[i] >= threshold;
        if (predicted) ++(labels[i] ? counts.tp : counts.fp);
        else ++(labels[i] ? counts.fn : counts.tn);
    }
    return counts;
}

}  // namespace vexhold::stats
