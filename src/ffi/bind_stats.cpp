/*
 * Binds the statistics routines as module functions and teaches the converter three result
 * records. Each Caster specialisation turns a record into a plain host tuple in a fixed field
 * order. Host code unpacks these tuples by position, so reordering a tuple here changes what each
 * unpacked value means. The other bound functions return types the converter already handles.
 */
#include <tuple>

#include "bindings.hpp"
#include "stats/aggregation.hpp"
#include "stats/calibration.hpp"
#include "stats/probabilities.hpp"
#include "stats/reductions.hpp"

namespace vexhold::ffi {

// The records of the aggregation functions reach the host as plain tuples.
template <>
struct Caster<stats::ChunkAggregate> {
    // Becomes (overall, per_hypothesis). The record is taken by value, so per_hypothesis is moved
    // into the tuple rather than copied.
    static PyObject* cast(stats::ChunkAggregate a) {
        return to_python(std::tuple<double, std::vector<double>>(a.overall, std::move(a.per_hypothesis)));
    }
};

template <>
struct Caster<stats::ClaimAttribution> {
    // Becomes (min_divergence, source_index), two lists moved out of the by-value record.
    static PyObject* cast(stats::ClaimAttribution a) {
        return to_python(std::tuple<std::vector<double>, std::vector<std::uint64_t>>(std::move(a.min_divergence),
                                                                                     std::move(a.source_index)));
    }
};

template <>
struct Caster<stats::ConfusionCounts> {
    // The tuple order is (tp, tn, fp, fn), and host unpacking must follow that order rather than
    // any other arrangement of the four counts.
    static PyObject* cast(const stats::ConfusionCounts& c) {
        using Counts = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>;
        return to_python(Counts(c.tp, c.tn, c.fp, c.fn));
    }
};

}  // namespace vexhold::ffi

namespace vexhold::bindings {

// Argument names are listed in C++ parameter order, because the i-th name binds the i-th
// parameter. Functions registered without a docstring pass only their name and arguments.
void define_stats(ffi::Definitions& d) {
    using ffi::arg;
    d.function<stats::trend_drop>("rust_trend_drop", {arg("values")},
                                  "Linear regression trend drop over coherence window.");
    d.function<stats::softmax>("rust_softmax", {arg("logits"), arg("cols")});
    d.function<stats::probs_to_divergence>(
        "rust_probs_to_divergence", {arg("probs"), arg("cols"), arg("contradiction_idx"), arg("neutral_idx")});
    d.function<stats::probs_to_confidence>("rust_probs_to_confidence", {arg("probs"), arg("cols")});
    // flat_scores arrives as one flat sequence together with its n_prem and n_hyp dimensions, and
    // is forwarded without reshaping here.
    d.function<stats::aggregate_chunk_scores>(
        "rust_aggregate_chunk_scores",
        {arg("flat_scores"), arg("n_prem"), arg("n_hyp"), arg("inner_agg"), arg("outer_agg")});
    d.function<stats::aggregate_chunk_scores_confidence_weighted>(
        "rust_aggregate_chunk_scores_confidence_weighted",
        {arg("flat_scores"), arg("flat_confidences"), arg("n_prem"), arg("n_hyp"), arg("inner_agg")});
    d.function<stats::coverage_from_divergences>("rust_coverage_from_divergences",
                                                 {arg("divergences"), arg("support_threshold")});
    d.function<stats::reduce_claim_attribution>("rust_reduce_claim_attribution",
                                                {arg("flat_divergences"), arg("n_claims"), arg("n_src")});
    d.function<stats::conformal_quantile>("rust_conformal_quantile", {arg("residuals"), arg("coverage")});
    d.function<stats::ema_update>("rust_ema_update", {arg("previous"), arg("value"), arg("alpha")});
    d.function<stats::beta_posterior_mean>("rust_beta_posterior_mean",
                                           {arg("alpha_prior"), arg("beta_prior"), arg("successes"), arg("pulls")});
    d.function<stats::wilson_score_interval>("rust_wilson_score_interval",
                                             {arg("p_hat"), arg("n"), arg("confidence")});
    d.function<stats::percentile_rank>("rust_percentile_rank", {arg("values"), arg("value")});
    d.function<stats::mean>("rust_mean", {arg("values")});
    d.function<stats::standard_normal_quantile>("rust_standard_normal_quantile", {arg("p")});
    d.function<stats::sum_f64>("rust_sum_f64", {arg("values")});
    // sum_i64 and sum_f64 are separate bindings, so host code chooses integer or floating
    // summation by the name it calls.
    d.function<stats::sum_i64>("rust_sum_i64", {arg("values")});
    d.function<stats::product_f64>("rust_product_f64", {arg("values")});
    d.function<stats::confusion_counts_threshold>("rust_confusion_counts_threshold",
                                                  {arg("scores"), arg("labels"), arg("threshold")});
}

}  // namespace vexhold::bindings
