// The module's entry point and its table of contents: every host-visible name, in the order the module adds
// them. Host code and tests rely on this order (it is the order of __all__).
#include <string_view>

#include "bindings.hpp"

namespace vexhold::bindings {
namespace {

constexpr std::string_view REGISTRATION_ORDER[] = {
    "__version__",
    "VexholdConfig",
    "CoherenceScore",
    "StreamSession",
    "RustSafetyKernel",
    "RustStreamingKernel",
    "RustCoherenceScorer",
    "RustUPDEStepper",
    "RustSECFunctional",
    "RustL16Controller",
    "RustTCBOObserver",
    "RustTCBOController",
    "RustPGBOEngine",
    "RustSSGFEngine",
    "rust_bulletproof_prove_threshold",
    "rust_bulletproof_verify_threshold",
    "rust_entity_overlap",
    "rust_numerical_consistency",
    "rust_negation_flip",
    "rust_traceability",
    "rust_trend_drop",
    "rust_bidirectional_divergence",
    "rust_injection_verdict",
    "RustBM25",
    "rust_sanitizer_score",
    "rust_has_suspicious_unicode",
    "rust_detect_task_type",
    "rust_verify_numeric",
    "rust_score_temporal_freshness",
    "rust_extract_reasoning_steps",
    "rust_split_sentences",
    "rust_build_chunks",
    "rust_word_overlap",
    "rust_eval_arithmetic",
    "rust_detect_fallacies",
    "rust_softmax",
    "rust_probs_to_divergence",
    "rust_probs_to_confidence",
    "rust_aggregate_chunk_scores",
    "rust_merge_flagged_spans",
    "rust_aggregate_chunk_scores_confidence_weighted",
    "rust_coverage_from_divergences",
    "rust_reduce_claim_attribution",
    "rust_lite_score",
    "rust_lite_score_batch",
    "rust_heuristic_logical_divergence",
    "rust_heuristic_factual_divergence",
    "rust_conformal_quantile",
    "rust_ema_update",
    "rust_beta_posterior_mean",
    "rust_wilson_score_interval",
    "rust_percentile_rank",
    "rust_mean",
    "rust_standard_normal_quantile",
    "rust_sum_f64",
    "rust_sum_i64",
    "rust_product_f64",
    "rust_confusion_counts_threshold",
    "PiiScanner",
    "rust_aabb_contains",
    "rust_sphere_contains",
    "rust_sphere_intersects_sphere",
    "rust_sphere_intersects_aabb",
    "rust_two_link_ik",
    "rust_merkle_root",
    "rust_merkle_auth_path",
    "rust_merkle_walk_path",
    "rust_derive_challenge_indices",
    "rust_verify_reality_anchor_mac",
};

const ffi::Definitions& definitions() {
    // Built once per process, on the first import; later imports reuse the same functions and types. Never
    // destroyed: it holds interpreter objects, which must not be released after the interpreter has finalised.
    static const ffi::Definitions* all = [] {
        auto* d = new ffi::Definitions;
        d->value("__version__", "0.1.3");
        define_config(*d);
        define_scoring(*d);
        define_zk(*d);
        define_retrieval(*d);
        define_text_signals(*d);
        define_stats(*d);
        define_physics(*d);
        define_geometry(*d);
        define_safety(*d);
        define_text_checks(*d);
        return d;
    }();
    return *all;
}

int execute(PyObject* module) {
    return ffi::guard_status([&] {
        if (!PyModule_Check(module)) ffi::raise_not_instance(module, "module");
        definitions().register_all(module, REGISTRATION_ORDER);
    });
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&execute)},
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "vexhold_kernel", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace vexhold::bindings

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_vexhold_kernel() {
    return PyModuleDef_Init(&vexhold::bindings::module_definition);
}
