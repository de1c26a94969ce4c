/*
 * Exposes the coherence scorer, the two token kernels and their result records as host classes.
 * Factory functions choose each backend: a None callback selects the built-in heuristic NLI or
 * in-memory knowledge store, and any other object is wrapped so that it is called from the host on
 * each use. The kernels take a host coherence callback on each call and return either a
 * StreamSession trace or the assembled string. The scorer's traverse hook reports the callbacks it
 * keeps to the cycle collector.
 */
#include <memory>
#include <optional>

#include "bindings.hpp"
#include "core/kernels.hpp"
#include "core/scorer.hpp"
#include "scoring_callbacks.hpp"
#include "types/config.hpp"
#include "types/scoring_records.hpp"

namespace vexhold::bindings {
namespace {

using core::CoherenceScorer;
using core::SafetyKernel;
using core::StreamingKernel;
using Tokens = std::vector<std::string>;

// This is an identity test against the None singleton. Any other object, even one that is falsy on
// the host, counts as a supplied callback.
bool is_none(const ffi::Ref& object) { return object.get() == Py_None; }

// ---- records -----------------------------------------------------------------------------------------------

std::nullopt_t no_evidence(const CoherenceScore&) { return std::nullopt; }

// Builds the to_dict result from five fields. Evidence is left out, in keeping with the evidence
// property, which yields std::nullopt for every score.
ffi::Dict score_to_dict(const CoherenceScore& s) {
    return ffi::make_dict("score", s.score, "approved", s.approved, "h_logical", s.h_logical, "h_factual",
                          s.h_factual, "warning", s.warning);
}

// ---- coherence scorer --------------------------------------------------------------------------------------

CoherenceScorer make_scorer(std::optional<VexholdConfig> config, ffi::Ref nli_callback, ffi::Ref knowledge_callback) {
    // Callbacks are not examined here: one that cannot be called fails when used, and that failure is absorbed.
    std::shared_ptr<const core::NliBackend> nli;
    // Both backends are held as shared_ptr to const, so the scorer can call only const members on
    // them.
    if (is_none(nli_callback)) nli = std::make_shared<core::HeuristicNli>();
    else nli = std::make_shared<ffi::ExternalNli>(std::move(nli_callback));
    std::shared_ptr<const core::GroundTruthStore> knowledge;
    if (is_none(knowledge_callback)) knowledge = std::make_shared<core::InMemoryKnowledge>();
    else knowledge = std::make_shared<ffi::ExternalKnowledge>(std::move(knowledge_callback));
    // An omitted config becomes a default-constructed VexholdConfig.
    return CoherenceScorer(config.value_or(VexholdConfig{}), std::move(nli), std::move(knowledge));
}

// use_nli reads true for every scorer, whether its NLI backend is heuristic or host-backed.
bool uses_nli(const CoherenceScorer&) { return true; }

// The host callbacks a scorer keeps, for the cycle collector: a callback that refers back to the scorer (a bound
// method of the object that owns it) would otherwise keep both alive.
int visit_callbacks(const CoherenceScorer& scorer, visitproc visit, void* arg) {
    // dynamic_cast selects only the host-backed backends; the native heuristic and in-memory ones
    // hold no host object and are not visited. Py_VISIT returns early with the visitor's result
    // when that result is nonzero.
    if (auto* nli = dynamic_cast<const ffi::ExternalNli*>(&scorer.nli())) Py_VISIT(nli->callback());
    if (auto* knowledge = dynamic_cast<const ffi::ExternalKnowledge*>(&scorer.knowledge())) {
        Py_VISIT(knowledge->callback());
    }
    // Zero tells the collector that traversal completed.
    return 0;
}

constexpr const char* SCORER_DOC =
    "Dual-entropy coherence scorer exposed to Python.\n\n"
    "Stands in for the host package's own scorer: the NLI and knowledge callbacks cross into Python on\n"
    "every use, everything else runs natively.";

// ---- token kernels -----------------------------------------------------------------------------------------

StreamingKernel make_streaming_kernel(std::optional<VexholdConfig> config) {
    // With config omitted, the kernel runs on the default VexholdConfig values.
    return StreamingKernel(config.value_or(VexholdConfig{}));
}

// coherence_callback is a by-value parameter that lives for the whole call, so the raw pointer
// passed to ffi::coherence_callback stays valid while the tokens stream.
StreamSession stream_tokens(const StreamingKernel& kernel, const Tokens& tokens, ffi::Ref coherence_callback) {
    return kernel.stream_tokens(tokens, ffi::coherence_callback(coherence_callback.get()));
}

// Runs the same streaming path as stream_tokens but returns only the output string.
std::string streaming_output(const StreamingKernel& kernel, const Tokens& tokens, ffi::Ref coherence_callback) {
    return kernel.stream_output(tokens, ffi::coherence_callback(coherence_callback.get()));
}

// hard_limit takes the default of 0.5 given in the constructor binding below when the host omits
// it.
SafetyKernel make_safety_kernel(double hard_limit) { return SafetyKernel(hard_limit); }

std::string safety_output(const SafetyKernel& kernel, const Tokens& tokens, ffi::Ref coherence_callback) {
    return kernel.stream_output(tokens, ffi::coherence_callback(coherence_callback.get()));
}

constexpr const char* SAFETY_OUTPUT_DOC =
    "Process tokens with a coherence callback.\n\n"
    "Args:\n"
    "    tokens: List of token strings.\n"
    "    coherence_callback: Callable[[str], float] \u2014 returns score per token.\n\n"
    "Returns:\n"
    "    Assembled output string, or halt message.";

}  // namespace

// Properties given only a getter are read-only on the host. threshold and soft_limit also take
// setters, and each setter runs under an exclusive hold of the scorer.
void define_scoring(ffi::Definitions& d) {
    using ffi::arg;

    // evidence is bound to a free function rather than to a member, so the property exists on the
    // host without a field behind it.
    d.add_class<CoherenceScore>("CoherenceScore", "The result of one coherence review.")
        .property<&CoherenceScore::score>("score")
        .property<&CoherenceScore::h_logical>("h_logical")
        .property<&CoherenceScore::h_factual>("h_factual")
        .property<&CoherenceScore::approved>("approved")
        .property<&CoherenceScore::warning>("warning")
        .property<no_evidence>("evidence")
        .method<score_to_dict>("to_dict", {})
        .repr<&CoherenceScore::repr>();

    // output, token_count and the coherence summaries are bound as methods, so the host calls
    // them, unlike the fields bound as properties.
    d.add_class<StreamSession>("StreamSession", "The trace of one streamed run.")
        .property<&StreamSession::tokens>("tokens")
        .property<&StreamSession::coherence_history>("coherence_history")
        .property<&StreamSession::halted>("halted")
        .property<&StreamSession::halt_index>("halt_index")
        .property<&StreamSession::halt_reason>("halt_reason")
        .method<&StreamSession::output>("output", {})
        .method<&StreamSession::token_count>("token_count", {})
        .method<&StreamSession::avg_coherence>("avg_coherence", {})
        .method<&StreamSession::min_coherence>("min_coherence", {})
        .method<&StreamSession::duration_ms>("duration_ms", {})
        .repr<&StreamSession::repr>();

    // Exposed as RustSafetyKernel. A method whose C++ member takes the kernel by non-const
    // reference holds it exclusively. safety_output takes a const kernel, so stream_output runs
    // under a shared hold.
    d.add_class<SafetyKernel>("RustSafetyKernel",
                              "Basic per-token safety kernel exposed to Python.\n\n"
                              "Stands in for the host package's own basic kernel.")
        .constructor<make_safety_kernel>({arg("hard_limit") = 0.5})
        .method<safety_output>("stream_output", {arg("tokens"), arg("coherence_callback")}, SAFETY_OUTPUT_DOC)
        .method<&SafetyKernel::emergency_stop>("emergency_stop", {})
        .method<&SafetyKernel::reactivate>("reactivate", {})
        .property<&SafetyKernel::is_active>("is_active");

    // config defaults to std::nullopt, which make_streaming_kernel replaces with VexholdConfig{}.
    // stream_tokens and stream_output share one kernel path and differ only in what they return.
    d.add_class<StreamingKernel>("RustStreamingKernel",
                                 "Streaming safety kernel with sliding window + trend detection.\n\n"
                                 "Stands in for the host package's own streaming kernel.")
        .constructor<make_streaming_kernel>({arg("config") = std::nullopt})
        .method<stream_tokens>("stream_tokens", {arg("tokens"), arg("coherence_callback")},
                               "Process tokens with full streaming oversight.\n\n"
                               "Returns a `StreamSession` with complete oversight trace.")
        .method<streaming_output>("stream_output", {arg("tokens"), arg("coherence_callback")},
                                  "Backward-compatible string output.")
        .method<&StreamingKernel::reactivate>("reactivate", {})
        .property<&StreamingKernel::is_active>("is_active");

    // The host names calculate_logical_divergence and calculate_factual_divergence differ from the
    // C++ member names, and the host spelling is the interface. traverse installs visit_callbacks
    // so that host callbacks held inside the C++ scorer are visible to the collector.
    d.add_class<CoherenceScorer>("RustCoherenceScorer", SCORER_DOC)
        .constructor<make_scorer>({arg("config") = std::nullopt, arg("nli_callback") = std::nullopt,
                                   arg("knowledge_callback") = std::nullopt})
        .method<&CoherenceScorer::review>("review", {arg("prompt"), arg("action")},
                                          "Score an action and decide whether to approve it.\n\n"
                                          "Returns: tuple(approved: bool, score: CoherenceScore)")
        .method<&CoherenceScorer::compute_divergence>("compute_divergence", {arg("prompt"), arg("action")},
                                                      "Compute composite divergence (lower is better).")
        .method<&CoherenceScorer::logical_divergence>("calculate_logical_divergence",
                                                      {arg("prompt"), arg("text_output")}, "Logical divergence via NLI.")
        .method<&CoherenceScorer::factual_divergence>("calculate_factual_divergence",
                                                      {arg("prompt"), arg("text_output")},
                                                      "Factual divergence via ground truth store.")
        .property<&CoherenceScorer::threshold, &CoherenceScorer::set_threshold>("threshold")
        .property<&CoherenceScorer::soft_limit, &CoherenceScorer::set_soft_limit>("soft_limit")
        .property<uses_nli>("use_nli")
        .property<&CoherenceScorer::history_len>("history_len")
        .traverse<visit_callbacks>();
}

}  // namespace vexhold::bindings
