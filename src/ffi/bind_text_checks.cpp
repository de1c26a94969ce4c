#include <tuple>

#include "bindings.hpp"
#include "heuristics/arithmetic.hpp"
#include "heuristics/chunks.hpp"
#include "heuristics/flagged_spans.hpp"
#include "heuristics/sentences.hpp"
#include "heuristics/suspicious_unicode.hpp"

namespace vexhold::ffi {

template <>
struct Caster<heuristics::MergedSpan> {
    static PyObject* cast(const heuristics::MergedSpan& s) {
        return to_python(std::tuple<std::int64_t, std::int64_t, double>(s.start, s.end, s.score));
    }
};

template <>
struct Caster<heuristics::FlaggedSpans> {
    static PyObject* cast(heuristics::FlaggedSpans f) {
        using Result = std::tuple<std::vector<heuristics::MergedSpan>, std::uint64_t, double>;
        return to_python(Result(std::move(f.merged), f.flagged, f.highest));
    }
};

}  // namespace vexhold::ffi

namespace vexhold::bindings {

void define_text_checks(ffi::Definitions& d) {
    using ffi::arg;
    d.function<heuristics::has_suspicious_unicode>("rust_has_suspicious_unicode", {arg("text")});
    d.function<heuristics::split_sentences>("rust_split_sentences", {arg("text")});
    d.function<heuristics::build_chunks>("rust_build_chunks",
                                         {arg("sentences"), arg("budget"), arg("overlap_ratio")});
    d.function<heuristics::eval_arithmetic>("rust_eval_arithmetic", {arg("expr")});
    d.function<heuristics::merge_flagged_spans>("rust_merge_flagged_spans",
                                                {arg("offsets"), arg("scores"), arg("response"), arg("threshold")});
}

}  // namespace vexhold::bindings
