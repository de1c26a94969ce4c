/*
 * Binds the text heuristics as module functions and supplies converters for their records. Chunks
 * become a host list, and the span, numeric, temporal and freshness records become tuples. Nested
 * vectors inside those tuples convert through the same casters, so a list of MergedSpan reaches
 * the host as a list of (start, end, score) tuples.
 */
#include <tuple>

#include "bindings.hpp"
#include "heuristics/arithmetic.hpp"
#include "heuristics/chunks.hpp"
#include "heuristics/fallacies.hpp"
#include "heuristics/flagged_spans.hpp"
#include "heuristics/freshness.hpp"
#include "heuristics/numeric_claims.hpp"
#include "heuristics/reasoning_steps.hpp"
#include "heuristics/sentences.hpp"
#include "heuristics/suspicious_unicode.hpp"
#include "heuristics/task_type.hpp"

namespace vexhold::ffi {

template <>
struct Caster<heuristics::Chunks> {
    static PyObject* cast(const heuristics::Chunks& chunks) {
        // The Ref owns the new list until release, so if converting an element throws, the list is
        // not leaked.
        Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(chunks.size())));
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            // PyList_SetItem steals the element reference, filling each preallocated slot exactly
            // once.
            PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), to_python(chunks[i]));
        }
        // release hands the list's reference to the caller.
        return list.release();
    }
};

template <>
struct Caster<heuristics::MergedSpan> {
    static PyObject* cast(const heuristics::MergedSpan& s) {
        // The offsets cross as signed 64-bit integers and the score as a double.
        return to_python(std::tuple<std::int64_t, std::int64_t, double>(s.start, s.end, s.score));
    }
};

template <>
struct Caster<heuristics::FlaggedSpans> {
    // Becomes (merged, flagged, highest), with the merged spans moved out of the by-value record.
    static PyObject* cast(heuristics::FlaggedSpans f) {
        using Result = std::tuple<std::vector<heuristics::MergedSpan>, std::uint64_t, double>;
        return to_python(Result(std::move(f.merged), f.flagged, f.highest));
    }
};

template <>
struct Caster<heuristics::NumericIssue> {
    static PyObject* cast(const heuristics::NumericIssue& i) {
        using Texts = std::tuple<const std::string&, const std::string&, const std::string&, const std::string&>;
        // The tuple holds references, so the four strings are converted straight from the issue
        // without intermediate copies.
        return to_python(Texts(i.category, i.message, i.severity, i.evidence));
    }
};

template <>
struct Caster<heuristics::NumericReport> {
    static PyObject* cast(heuristics::NumericReport r) {
        using Result = std::tuple<std::uint64_t, std::vector<heuristics::NumericIssue>, bool>;
        // Becomes (claim_count, issues, passed), and each issue converts through the NumericIssue
        // caster above.
        return to_python(Result(r.claim_count, std::move(r.issues), r.passed));
    }
};

template <>
struct Caster<heuristics::TemporalClaim> {
    static PyObject* cast(const heuristics::TemporalClaim& c) {
        // claim_type crosses as a string_view and volatility as a double.
        return to_python(std::tuple<const std::string&, std::string_view, double>(c.text, c.claim_type, c.volatility));
    }
};

template <>
struct Caster<heuristics::Freshness> {
    static PyObject* cast(heuristics::Freshness f) {
        using Result = std::tuple<std::vector<heuristics::TemporalClaim>, double, bool>;
        // Becomes (claims, highest, needs_fresh_sources), with claims moved out of the record.
        return to_python(Result(std::move(f.claims), f.highest, f.needs_fresh_sources));
    }
};

}  // namespace vexhold::ffi

namespace vexhold::bindings {

void define_text_checks(ffi::Definitions& d) {
    using ffi::arg;
    d.function<heuristics::has_suspicious_unicode>("rust_has_suspicious_unicode", {arg("text")});
    d.function<heuristics::detect_task_type>("rust_detect_task_type", {arg("prompt"), arg("response")});
    // current_year is supplied by the host caller as an argument.
    d.function<heuristics::verify_numeric>("rust_verify_numeric", {arg("text"), arg("current_year")});
    d.function<heuristics::score_temporal_freshness>("rust_score_temporal_freshness", {arg("text")});
    d.function<heuristics::extract_reasoning_steps>("rust_extract_reasoning_steps", {arg("text")});
    d.function<heuristics::split_sentences>("rust_split_sentences", {arg("text")});
    // The Chunks result reaches the host through the list caster above.
    d.function<heuristics::build_chunks>("rust_build_chunks",
                                         {arg("sentences"), arg("budget"), arg("overlap_ratio")});
    d.function<heuristics::eval_arithmetic>("rust_eval_arithmetic", {arg("expr")});
    d.function<heuristics::detect_fallacies>("rust_detect_fallacies", {arg("text")});
    d.function<heuristics::merge_flagged_spans>("rust_merge_flagged_spans",
                                                {arg("offsets"), arg("scores"), arg("response"), arg("threshold")});
}

}  // namespace vexhold::bindings
