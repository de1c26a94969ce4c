#include "bindings.hpp"
#include "physics/upde.hpp"

namespace vexhold::ffi {

template <>
struct Caster<physics::UPDEState> {
    static PyObject* cast(physics::UPDEState s) {
        return make_dict("theta", std::move(s.theta), "dtheta_dt", std::move(s.dtheta_dt), "t", s.t, "r_global",
                         s.r_global, "step_count", s.step_count)
            .release();
    }
};

}  // namespace vexhold::ffi

namespace vexhold::bindings {
namespace {

using namespace physics;

UPDEStepper make_stepper(double dt, double field_pressure, double noise_amplitude) {
    return UPDEStepper(dt, field_pressure, noise_amplitude);
}

void define_upde(ffi::Definitions& d) {
    using ffi::arg;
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
    define_upde(d);
}

}  // namespace vexhold::bindings
