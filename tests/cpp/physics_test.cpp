// Internals of the phase engines that the module never shows: the generator's exact sequence, the state the
// engines keep after a failed call, and the geometry path of the L16 controller that only the geometry
// engine drives. Exits non-zero when any check fails.
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "check.hpp"
#include "physics/l16.hpp"
#include "physics/observers/tcbo.hpp"
#include "physics/pgbo.hpp"
#include "physics/phase_model.hpp"
#include "physics/upde.hpp"
#include "types/error.hpp"

using namespace vexhold::physics;

namespace {

using vexhold::testing::check;

bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

void generator() {
    // Marsaglia's published first outputs of xorshift64 (13, 7, 17) from the seed 1.
    XorShift64 one(1);
    check(one.next_u64() == 0x40822041ULL, "first output from seed 1");
    check(one.next_u64() == 0x100041060c011441ULL, "second output from seed 1");
    check(one.next_u64() == 0x9b1e842f6e862629ULL, "third output from seed 1");

    XorShift64 zero(0), fallback(0xdeadbeefcafebabeULL);
    bool same = true;
    for (int i = 0; i < 100; ++i) same = same && zero.next_u64() == fallback.next_u64();
    check(same, "seed 0 runs the fallback sequence");

    // States whose next output is 1 (top 53 bits zero) and all ones, found by inverting the shifts.
    XorShift64 lowest(0xbe6df32f185a864dULL);
    check(lowest.next_f64() == 0.0, "a draw of 0");
    XorShift64 highest(0x6a2b51650bc99dc4ULL);
    check(highest.next_f64() == 1.0 - 0x1p-53, "the largest draw stays below 1");
    XorShift64 floored(0xbe6df32f185a864dULL);
    double g = floored.next_gaussian();
    check(std::isfinite(g) && std::fabs(g) <= std::sqrt(-2.0 * std::log(1e-300)), "u1 = 0 is floored at 1e-300");
}

void primitives() {
    CouplingMatrix k = build_knm_matrix();
    check(k[0 * 16 + 1] == 0.302 && k[1 * 16 + 0] == 0.302, "K[0][1]");
    check(k[0 * 16 + 15] == 0.05 && k[15 * 16 + 0] == 0.05, "K[0][15]");
    check(k[4 * 16 + 6] == 0.15 && k[6 * 16 + 4] == 0.15, "K[4][6]");
    check(k[4 * 16 + 5] == 0.45 * std::exp(-0.3), "K[4][5] keeps its exponential value");
    check(k[5 * 16 + 7] == 0.45 * std::exp(-0.6) && k[0 * 16 + 2] == 0.45 * std::exp(-0.6), "distance 2");
    bool symmetric = true;
    for (int i = 0; i < 16; ++i) {
        symmetric = symmetric && k[i * 16 + i] == 0.0;
        for (int j = 0; j < 16; ++j) symmetric = symmetric && k[i * 16 + j] == k[j * 16 + i];
    }
    check(symmetric, "symmetric with a zero diagonal");

    check(wrap_phase(-0.5) == TWO_PI - 0.5, "wrap -0.5");
    check(wrap_phase(TWO_PI) == 0.0, "wrap 2pi");
    check(wrap_phase(7.0) == 7.0 - TWO_PI, "wrap 7");
    check(order_parameter(std::vector<double>{}) == 0.0, "R of nothing");
    double pair[] = {0.0, PI};
    check(order_parameter(pair) >= 0.0 && order_parameter(pair) < 1e-16, "R of opposite phases");
}

void stepper() {
    std::vector<double> theta(16);
    for (int i = 0; i < 16; ++i) theta[i] = 0.37 * i;
    UPDEStepper a(0.01, 0.1, 0.05, XorShift64(42)), b(0.01, 0.1, 0.05, XorShift64(42));
    UPDEState sa = a.run(theta, 25), sb = b.run(theta, 25);
    check(sa.theta == sb.theta && sa.dtheta_dt == sb.dtheta_dt, "same seed, same noisy run");

    // Every step draws 32 uniforms, also without noise.
    UPDEStepper silent(0.01, 0.1, 0.0, XorShift64(42));
    silent.run(theta, 25);
    XorShift64 expected(42);
    for (int i = 0; i < 32 * 25; ++i) expected.next_u64();
    check(silent.rng().state() == expected.state() && a.rng().state() == expected.state(), "32 draws per step");

    // A run that fails (here at its second step, on the NaN phases of a negative dt) leaves the generator as
    // it was before the call.
    UPDEStepper failing(-0.01, 0.1, 0.05, XorShift64(7));
    bool threw = false;
    try {
        failing.run(theta, 3);
    } catch (const vexhold::InvalidArgument&) {
        threw = true;
    }
    check(threw && failing.rng().state() == XorShift64(7).state(), "failed run keeps the generator");
}

void tcbo_controller() {
    TCBOController broken(0.72, 0.8, 0.2, -1.0);
    int threw = 0;
    // A p_h1 below the threshold would move the integral, one above it would open the gate.
    for (double p_h1 : {0.0, 0.9}) {
        try {
            broken.step(p_h1, 1.0, 1.0);
        } catch (const vexhold::InternalFault&) {
            ++threw;
        }
    }
    check(threw == 2 && broken.integral() == 0.0 && !broken.is_gate_open(std::nullopt),
          "a failed step changes nothing");
}

void observer() {
    TCBOObserver o;
    for (int i = 0; i < 52; ++i) o.push(std::vector<double>(16, 0.4));
    o.compute();
    check(o.p_h1() == 0.5 && !o.is_conscious(), "flat cloud");
    for (int i = 0; i < 20; ++i) o.push(std::vector<double>(16, 0.4));
    check(o.frame_count() == 62 && o.max_frames() == 62, "window + 12 frames kept");
    TCBOObserver huge(16, 0.72, 8.0, SIZE_MAX - 1);
    check(huge.max_frames() == SIZE_MAX, "frame cap saturates");
}

void l16_geometry() {
    // n = 3 oscillators, eigenvectors and reference 3 x 3.
    L16Controller c(3);
    std::vector<double> e = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    std::vector<double> ref = {0.9, 0.1, 0.0, 0.0, 1.0, 0.2, 0.0, 0.0, 1.0};
    std::vector<double> theta = {0.1, 0.5, 2.0};
    L16Inputs in{0.0, 0.0, 0.0, 0.5, 3.0};
    L16Output out = c.step(theta, 0.8, 0.7, 0.01, e, 3, ref, 3, in);
    double drift = 0.1 * 0.1 + 0.1 * 0.1 + 0.2 * 0.2;
    double s = 0, cs = 0, s2 = 0, c2 = 0;
    for (double x : theta) s += std::sin(x), cs += std::cos(x), s2 += std::sin(x) * std::sin(x),
                           c2 += std::cos(x) * std::cos(x);
    double spread = (s2 / 3 - (s / 3) * (s / 3)) + (c2 / 3 - (cs / 3) * (cs / 3));
    double expected = 0.01 * 3.0 + ((0.72 - 0.5) + ((1.0 - 0.8) + drift + spread));
    check(near(out.h_rec, expected, 1e-15), "h_rec with geometry");

    // Columns beyond n and entries beyond the shorter matrix are left out; empty theta drops the spread.
    // The flat index steps by the column count (2), so only e[0..3] = 1, 0, 0, 0 meet the 4-entry reference.
    L16Controller narrow(2);
    std::vector<double> short_ref = {0.0, 0.0, 0.0, 0.0};
    L16Output o2 = narrow.step({}, 1.0, 0.0, 0.01, e, 3, short_ref, 3, L16Inputs{0, 0, 0, 0.72, 0.0});
    check(near(o2.h_rec, 1.0, 1e-15), "drift over the leading 2 columns within the shorter matrix");

    // Without a reference the geometry is absent: theta and h_frob take no part.
    L16Controller bare;
    L16Output o3 = bare.step(theta, 0.8, 0.7, 0.01, e, 3, {}, 0, in);
    check(near(o3.h_rec, (0.72 - 0.5) + (1.0 - 0.8), 1e-15), "no geometry without a reference");
}

void pgbo() {
    PGBOEngine engine(2, PGBOConfig{});
    engine.compute(std::vector<double>{0.0, 0.0}, 1.0);
    auto [u, h] = engine.compute(std::vector<double>{0.1, 0.2}, 1.0);
    double first = h[0];
    engine.config().kappa = 0.6;
    engine.compute(std::vector<double>{0.2, 0.4}, 1.0);
    check(near(engine.h_munu()[0], 2.0 * first, 1e-15), "a rescaled kappa acts on the next computation");
    check(u.size() == 2 && h.size() == 4, "views over the engine's own fields");
    bool threw = false;
    try {
        PGBOEngine too_big(SIZE_MAX, PGBOConfig{});
    } catch (const vexhold::InvalidArgument&) {
        threw = true;
    }
    check(threw, "an n x n field beyond the address space is refused");
}

}  // namespace

int main() {
    generator();
    primitives();
    stepper();
    tcbo_controller();
    observer();
    l16_geometry();
    pgbo();
    return vexhold::testing::finish("physics_test");
}
