/*
 * Registers the physics classes with the host. Three Casters turn the integrator state, the SEC
 * result and the L16 output into dicts keyed by member name. Small factory functions adapt native
 * constructors to keyword arguments, and a few wrappers reshape calls whose native signature the
 * host cannot fill. define_physics calls define_upde first and then registers the remaining
 * classes in turn. Each class gets literal defaults, except the PGBO engine, whose defaults come
 * from PGBOConfig.
 */
#include "bindings.hpp"
#include "physics/l16.hpp"
#include "physics/observers/tcbo.hpp"
#include "physics/pgbo.hpp"
#include "physics/sec.hpp"
#include "physics/upde.hpp"

namespace vexhold::ffi {

template <>
struct Caster<physics::UPDEState> {
    // The state is taken by value so the two phase vectors can be moved into the dict instead of
    // copied. The scalar fields are passed as they are.
    static PyObject* cast(physics::UPDEState s) {
        return make_dict("theta", std::move(s.theta), "dtheta_dt", std::move(s.dtheta_dt), "t", s.t, "r_global",
                         s.r_global, "step_count", s.step_count)
            .release();
    }
};

template <>
struct Caster<physics::SECResult> {
    static PyObject* cast(const physics::SECResult& r) {
        return make_dict("v", r.v, "v_normalised", r.v_normalised, "r_global", r.r_global, "dv_dt", r.dv_dt,
                         "coherence_score", r.coherence_score, "v_coupling", r.v_coupling, "v_frequency",
                         r.v_frequency, "v_entropy", r.v_entropy)
            .release();
    }
};

template <>
struct Caster<physics::L16Output> {
    static PyObject* cast(const physics::L16Output& o) {
        return make_dict("lambda7", o.lambda7, "lambda8", o.lambda8, "lambda10", o.lambda10, "nu_star", o.nu_star,
                         "gate_open", o.gate_open, "refusal", o.refusal, "h_rec", o.h_rec, "dh_rec_dt", o.dh_rec_dt,
                         "lyapunov_stable", o.lyapunov_stable, "avg_plv", o.avg_plv, "lr_z_scale", o.lr_z_scale,
                         "d_theta_scale", o.d_theta_scale, "tau_d_scale", o.tau_d_scale)
            .release();
    }
};

}  // namespace vexhold::ffi

namespace vexhold::bindings {
namespace {

using namespace physics;

UPDEStepper make_stepper(double dt, double field_pressure, double noise_amplitude) {
    // Forwarding is positional, so the host's keyword order dt, field_pressure, noise_amplitude
    // must match the native constructor's.
    return UPDEStepper(dt, field_pressure, noise_amplitude);
}

SECFunctional make_sec(double lambda_omega, double lambda_entropy) { return {lambda_omega, lambda_entropy}; }

L16Controller make_l16(std::uint64_t n, double plv_threshold, std::uint64_t plv_window, std::uint64_t h_rec_window,
                       double refusal_lr_factor, double refusal_d_factor, double refusal_tau_factor) {
    // Brace initialisation fills the controller in parameter order, so reordering either list
    // would silently swap same-typed values such as the three refusal factors.
    return {n, plv_threshold, plv_window, h_rec_window, refusal_lr_factor, refusal_d_factor, refusal_tau_factor};
}

// The host has no spectral geometry to pass, so h_rec is formed from the order parameter and p_h1 alone.
L16Output l16_step(L16Controller& c, std::span<const double> theta, double r_global, double plv, double c7, double c8,
                   double c10, double p_h1, double h_frob, double dt) {
    // The two empty braces and zero counts leave the controller's geometry inputs empty. The five
    // host scalars are packed into L16Inputs positionally, in the order c7, c8, c10, p_h1, h_frob.
    return c.step(theta, r_global, plv, dt, {}, 0, {}, 0, L16Inputs{c7, c8, c10, p_h1, h_frob});
}

TCBOObserver make_observer(std::uint64_t n, double tau_h1, double beta, std::uint64_t window_size) {
    return {n, tau_h1, beta, window_size};
}

// The observer computes on every call, so `force` is taken and changes nothing.
double observer_push_and_compute(TCBOObserver& o, std::span<const double> theta, bool /*force*/) {
    return o.push_and_compute(theta);
}

TCBOController make_tcbo_controller(double tau_h1, double kp, double ki, double kappa_max) {
    return {tau_h1, kp, ki, kappa_max};
}

// The host's defaults are the engine's own.
constexpr PGBOConfig PGBO_DEFAULTS{};

PGBOEngine make_pgbo(std::uint64_t n, double alpha, double kappa, double u_cap, bool traceless) {
    // Starting from the defaults keeps every PGBOConfig field the host cannot set at its default
    // value. Only alpha, kappa, u_cap and traceless are overwritten.
    PGBOConfig config = PGBO_DEFAULTS;
    config.alpha = alpha;
    config.kappa = kappa;
    config.u_cap = u_cap;
    config.traceless = traceless;
    return PGBOEngine(n, config);
}

ffi::Dict pgbo_compute(PGBOEngine& engine, std::span<const double> theta, double dt) {
    auto [u, h] = engine.compute(theta, dt);
    // These accessors are called only after compute has run for this theta and dt, since the
    // structured binding above completes first.
    return ffi::make_dict("u_mu", u, "h_munu", h, "u_norm", engine.u_norm(), "h_trace", engine.h_trace(), "h_frob",
                          engine.h_frob());
}

void define_upde(ffi::Definitions& d) {
    using ffi::arg;
    // The stepper's defaults are literals here rather than values read from a native settings
    // object. create_state and random_state are static, so the host can build a state without
    // constructing a stepper.
    d.add_class<UPDEStepper>("RustUPDEStepper", "UPDE Kuramoto integrator for 16-layer QVRT phase dynamics.")
        .constructor<make_stepper>({arg("dt") = 0.01, arg("field_pressure") = 0.1, arg("noise_amplitude") = 0.05})
        .method<&UPDEStepper::run>("run", {arg("theta"), arg("n_steps")},
                                   "Advance by n_steps. Returns dict with theta, dtheta_dt, t, r_global, step_count.")
        .static_method<&UPDEStepper::create_state>("create_state", {arg("theta")},
                                                   "Create initial state with given phases.")
        .static_method<&UPDEStepper::random_state>("random_state", {}, "Create random initial state.");
}

}  // namespace

void define_physics(ffi::Definitions& d) {
    using ffi::arg;
    // define_upde runs first, so RustUPDEStepper is registered before the other physics classes.
    define_upde(d);

    // evaluate defaults theta_prev to None and dt to 0.01, so a single phase vector is enough for
    // a call.
    d.add_class<SECFunctional>("RustSECFunctional", "SEC Lyapunov functional for coherence scoring.")
        .constructor<make_sec>({arg("lambda_omega") = 0.1, arg("lambda_entropy") = 0.01})
        .method<&SECFunctional::evaluate>("evaluate",
                                          {arg("theta"), arg("theta_prev") = std::nullopt, arg("dt") = 0.01},
                                          "Evaluate the full SEC functional.")
        .method<&SECFunctional::update_coupling>(
            "update_coupling", {arg("knm_flat")},
            "Update coupling matrix (e.g. when SSGF geometry changes W).\n\n"
            "Accepts a flat 16×16 row-major array (256 elements).")
        .method<&SECFunctional::critical_coupling>("critical_coupling", {}, "Critical coupling K_c estimate.");

    // The n, plv_window and h_rec_window defaults are written as std::uint64_t, the type of
    // make_l16's parameters. step is bound to the l16_step wrapper, not to the native method.
    d.add_class<L16Controller>("RustL16Controller", "L16 Tessarin cybernetic closure controller.")
        .constructor<make_l16>({arg("n") = std::uint64_t{16}, arg("plv_threshold") = 0.6,
                                arg("plv_window") = std::uint64_t{10}, arg("h_rec_window") = std::uint64_t{5},
                                arg("refusal_lr_factor") = 0.5, arg("refusal_d_factor") = 0.5,
                                arg("refusal_tau_factor") = 1.5})
        .method<l16_step>("step",
                          {arg("theta"), arg("r_global"), arg("plv"), arg("c7"), arg("c8"), arg("c10"), arg("p_h1"),
                           arg("h_frob"), arg("dt")},
                          "Execute one L16 controller step.")
        .method<&L16Controller::plv_gate_open>("plv_gate_open", {}, "Check if PLV precedence gate is open.");

    // push and compute can be called separately, or together through push_and_compute, whose force
    // argument has no default and must always be given.
    d.add_class<TCBOObserver>("RustTCBOObserver", "TCBO boundary observer.")
        .constructor<make_observer>({arg("n") = std::uint64_t{16}, arg("tau_h1") = 0.72, arg("beta") = 8.0,
                                     arg("window_size") = std::uint64_t{50}})
        .method<&TCBOObserver::push>("push", {arg("theta")}, "Push a phase vector without computing.")
        .method<&TCBOObserver::compute>("compute", {}, "Force computation of p_h1.")
        .method<observer_push_and_compute>("push_and_compute", {arg("theta"), arg("force")},
                                                 "Push a phase vector and compute p_h1.")
        .method<&TCBOObserver::reset>("reset", {})
        .property<&TCBOObserver::p_h1>("p_h1")
        .property<&TCBOObserver::is_conscious>("is_conscious");

    // is_gate_open takes p_h1 as an optional argument defaulting to None, while step requires all
    // three of its arguments.
    d.add_class<TCBOController>("RustTCBOController", "TCBO PI controller for gap-junction coupling.")
        .constructor<make_tcbo_controller>(
            {arg("tau_h1") = 0.72, arg("kp") = 0.8, arg("ki") = 0.2, arg("kappa_max") = 5.0})
        .method<&TCBOController::step>("step", {arg("p_h1"), arg("current_kappa"), arg("dt")},
                                       "Execute one PI step. Returns new kappa.")
        .method<&TCBOController::is_gate_open>("is_gate_open", {arg("p_h1") = std::nullopt},
                                               "Check if boundary gate is open.")
        .method<&TCBOController::reset>("reset", {});

    // The n default is N_LAYERS cast to the parameter type, and the other four defaults come from
    // PGBO_DEFAULTS, the same value make_pgbo starts from. h_frob and u_norm are exposed both as
    // properties and inside compute's dict.
    d.add_class<PGBOEngine>("RustPGBOEngine", "PGBO Phase→Geometry Bridge Operator engine.")
        .constructor<make_pgbo>({arg("n") = static_cast<std::uint64_t>(N_LAYERS), arg("alpha") = PGBO_DEFAULTS.alpha,
                                 arg("kappa") = PGBO_DEFAULTS.kappa, arg("u_cap") = PGBO_DEFAULTS.u_cap,
                                 arg("traceless") = PGBO_DEFAULTS.traceless})
        .method<pgbo_compute>("compute", {arg("theta"), arg("dt")},
                              "Compute PGBO from current phases. Returns dict with u_mu, h_munu, u_norm, h_frob.")
        .method<&PGBOEngine::set_boundary_potential>("set_boundary_potential", {arg("a_mu")},
                                                     "Set boundary injection potential (L10 handle).")
        .method<&PGBOEngine::reset>("reset", {})
        .property<&PGBOEngine::h_frob>("h_frob")
        .property<&PGBOEngine::u_norm>("u_norm");
}

}  // namespace vexhold::bindings
