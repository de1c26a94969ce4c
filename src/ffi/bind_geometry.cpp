/*
 * Exposes the SSGF geometry engine to the host. The two Caster specialisations turn a step log and
 * an audio mapping into dicts keyed by member name, so outer_step, run and audio_mapping hand
 * plain dicts back. make_engine packs the keyword arguments into engine settings. define_geometry
 * registers the class with defaults read from a value-initialised EngineSettings.
 */
#include <optional>
#include <vector>

#include "bindings.hpp"
#include "ssgf/audio.hpp"
#include "ssgf/engine.hpp"

namespace vexhold::ffi {

// The host sees a step log without the cost terms that only steer the engine.
template <>
struct Caster<ssgf::StepLog> {
    static PyObject* cast(const ssgf::StepLog& s) {
        // u_total and c_micro are lifted out of the nested costs record into top-level keys. Keys
        // and values alternate in make_dict's argument list, so each name must sit directly before
        // its value.
        return make_dict("step", s.step, "r_global", s.r_global, "fiedler_value", s.fiedler_value, "spectral_gap",
                         s.spectral_gap, "h_rec", s.h_rec, "gate_open", s.gate_open, "refusal", s.refusal, "w_valid",
                         s.w_valid, "eigval_ordered", s.eigval_ordered, "u_total", s.costs.u_total, "c_micro",
                         s.costs.c_micro, "pgbo_u_norm", s.pgbo_u_norm, "pgbo_h_frob", s.pgbo_h_frob, "tcbo_p_h1",
                         s.tcbo_p_h1, "tcbo_gate_open", s.tcbo_gate_open)
            .release();
    }
};

template <>
struct Caster<ssgf::AudioMapping> {
    static PyObject* cast(const ssgf::AudioMapping& m) {
        // release hands the new dict's reference to the binding layer, so the Dict wrapper no
        // longer drops it on scope exit.
        return make_dict("r_global", m.r_global, "entrainment_intensity", m.entrainment_intensity, "beat_hz",
                         m.beat_hz, "pulse_hz", m.pulse_hz, "spatial_angle_deg", m.spatial_angle_deg,
                         "brainwave_band", m.brainwave_band, "fiedler_stability", m.fiedler_stability,
                         "spectral_gap", m.spectral_gap, "geometry_density", m.geometry_density, "l16_gate_open",
                         m.l16_gate_open, "l16_refusal", m.l16_refusal, "tcbo_p_h1", m.tcbo_p_h1, "tcbo_gate_open",
                         m.tcbo_gate_open, "pgbo_u_norm", m.pgbo_u_norm, "pgbo_h_frob", m.pgbo_h_frob,
                         "theurgic_mode", m.theurgic_mode, "healing_acceleration", m.healing_acceleration)
            .release();
    }
};

}  // namespace vexhold::ffi

namespace vexhold::bindings {
namespace {

using ssgf::SSGFEngine;

// The host's defaults are the engine's own.
constexpr ssgf::EngineSettings DEFAULTS{};

SSGFEngine make_engine(std::optional<std::vector<double>> omega, std::optional<std::vector<double>> k,
                       std::uint64_t n, double lr_z, std::uint64_t n_micro, double noise_amp, bool pgbo_enabled,
                       std::uint64_t seed) {
    // The brace list fills the settings positionally, so its order must stay n, lr_z, n_micro,
    // noise_amp, pgbo_enabled, seed. omega and k are passed on as given, nullopt included.
    return SSGFEngine(std::move(omega), std::move(k), {n, lr_z, n_micro, noise_amp, pgbo_enabled, seed});
}

}  // namespace

void define_geometry(ffi::Definitions& d) {
    using ffi::arg;
    // The argument list mirrors make_engine's parameters one for one and in order. step_count is
    // registered without a docstring, and audio_mapping is a free function rather than a member
    // pointer.
    d.add_class<SSGFEngine>("RustSSGFEngine", "SSGF Geometry Engine — outer-cycle orchestrator.")
        .constructor<make_engine>({arg("omega") = std::nullopt, arg("k") = std::nullopt, arg("n") = DEFAULTS.n,
                                   arg("lr_z") = DEFAULTS.lr_z, arg("n_micro") = DEFAULTS.n_micro,
                                   arg("noise_amp") = DEFAULTS.noise_amp, arg("pgbo_enabled") = DEFAULTS.pgbo_enabled,
                                   arg("seed") = DEFAULTS.seed})
        .method<&SSGFEngine::outer_step>("outer_step", {}, "Execute one outer-cycle step. Returns step log dict.")
        .method<&SSGFEngine::run>("run", {arg("n_outer")},
                                  "Run n outer-cycle steps. Returns list of step log dicts.")
        .method<&SSGFEngine::set_tcbo_p_h1>("set_tcbo_p_h1", {arg("p_h1")}, "Inject TCBO p_h1 from external observer.")
        .method<&SSGFEngine::r_global>("r_global", {}, "Current R_global.")
        .method<&SSGFEngine::step_count>("step_count", {})
        .method<ssgf::audio_mapping>("audio_mapping", {}, "Get audio mapping from current state.");
}

}  // namespace vexhold::bindings
