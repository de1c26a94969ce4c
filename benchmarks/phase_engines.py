"""The phase engines against numpy and plain-Python versions of the same formulas.

Each pair is first checked to agree (to 1e-12 where the arithmetic is the same), then timed in this process:
a 100,000-step noise-free run of the UPDE stepper against a numpy Euler loop, and 100,000 single calls of
the SEC functional, the L16 controller, the TCBO observer and the TCBO controller against their peers.
Goals: 10x on the long run, 20x on the single calls.
"""

import math

import numpy as np
from vexhold_kernel import (
    RustL16Controller,
    RustSECFunctional,
    RustTCBOController,
    RustTCBOObserver,
    RustUPDEStepper,
)

import references_path  # noqa: F401 - puts the package `references` on the import path
from references.phase import OMEGA, TWO_PI, angular_gap, coupling_matrix, euler_run, sec_terms
from timing import total_seconds

THETA16 = [0.37 * i + 0.11 for i in range(16)]
LONG_RUN = 100_000
CALLS = 100_000


# ---- peers -------------------------------------------------------------------------------------------------

KNM = coupling_matrix()
KNM_SUM2 = 2.0 * float(KNM.sum())
PHI16 = np.arange(16) / 16 * TWO_PI


class NumpySEC:
    """The SEC functional for 16 phases, vectorised."""

    def __init__(self):
        self.previous = None

    def evaluate(self, theta, theta_prev=None, dt=0.01):
        th = np.asarray(theta)
        coupling = float((KNM * (1.0 - np.cos(th[:, None] - th[None, :]))).sum())
        frequency = 0.0
        if theta_prev is not None:
            frequency = 0.1 * float((((th - np.asarray(theta_prev)) / max(dt, 1e-12) - OMEGA) ** 2).sum())
        p = np.exp(2.0 * np.cos(PHI16[:, None] - th[None, :])).sum(axis=1)
        p = p / p.sum()
        entropy = 0.01 * max(math.log(16) + float((p * np.log(p)).sum()), 0.0)
        v = coupling + frequency + entropy
        vn = min(max(v / KNM_SUM2, 0.0), 1.0)
        dv = 0.0 if self.previous is None else (v - self.previous) / max(dt, 1e-12)
        self.previous = v
        return {"v": v, "v_normalised": vn, "r_global": float(abs(np.exp(1j * th).mean())), "dv_dt": dv,
                "coherence_score": 1.0 - vn, "v_coupling": coupling, "v_frequency": frequency, "v_entropy": entropy}


class PyL16:
    """The L16 controller's host-visible step in plain Python."""

    def __init__(self):
        self.h_hist, self.plv_hist = [], []
        self.scales = (1.0, 1.0, 1.0)
        self.pi = [[0.0, 0.3, 0.03, 0.0] for _ in range(3)] + [[0.5, 0.5, 0.05, 0.0]]

    @staticmethod
    def clamp(x, lo, hi):
        return lo if x < lo else hi if x > hi else x

    def pi_step(self, block, measured, dt):
        e = block[0] - measured
        block[3] = self.clamp(block[3] + dt * e, -10.0, 10.0)
        return self.clamp(block[1] * e + block[2] * block[3], 0.01, 10.0)

    def step(self, theta, r_global, plv, c7, c8, c10, p_h1, h_frob, dt):
        gap = max(0.72 - p_h1, 0.0)
        h = max(gap + (1.0 - self.clamp(r_global, 0.0, 1.0)), 0.0)
        self.h_hist = (self.h_hist + [h])[-100:]
        self.plv_hist = (self.plv_hist + [plv])[-10:]
        avg = sum(self.plv_hist) / len(self.plv_hist)
        refusal = False
        if len(self.h_hist) >= 6:
            last = self.h_hist[-5:]
            refusal = all(b > a for a, b in zip(last, last[1:]))
            self.scales = (0.5, 0.5, 1.5) if refusal else (1.0, 1.0, 1.0)
        slope = 0.0
        if len(self.h_hist) >= 2:
            y = self.h_hist[-5:]
            m = len(y)
            sx, sy = sum(range(m)), sum(y)
            sxy, sxx = sum(i * v for i, v in enumerate(y)), sum(i * i for i in range(m))
            den = m * sxx - sx * sx
            slope = 0.0 if abs(den) < 1e-30 else (m * sxy - sy * sx) / den
        dh = slope / max(dt, 1e-12)
        outs = [self.pi_step(b, x, dt) for b, x in zip(self.pi, (c7, c8, c10, r_global))]
        return {"lambda7": outs[0], "lambda8": outs[1], "lambda10": outs[2], "nu_star": outs[3],
                "gate_open": avg > 0.6, "refusal": refusal, "h_rec": h, "dh_rec_dt": dh,
                "lyapunov_stable": dh <= 0.0, "avg_plv": avg, "lr_z_scale": self.scales[0],
                "d_theta_scale": self.scales[1], "tau_d_scale": self.scales[2]}


class NumpyObserver:
    """The TCBO observer with a numpy point cloud."""

    def __init__(self, window=50):
        self.window, self.frames = window, []

    def push_and_compute(self, theta, force):
        self.frames = (self.frames + [theta])[-(self.window + 12):]
        need = self.window + 2
        if len(self.frames) < need:
            return 0.0
        s = np.asarray(self.frames[-need:]).T  # oscillator x time
        w = self.window
        cloud = np.concatenate([s[:, 2:w + 2].T[:, :, None], s[:, 1:w + 1].T[:, :, None], s[:, :w].T[:, :, None]],
                               axis=2).reshape(w, -1)
        r = np.sqrt(((cloud - cloud.mean(axis=0)) ** 2).sum(axis=1))
        sigma = r.std()
        proxy = 0.85 * sigma - 0.15 * sigma if sigma > 1e-12 else 0.0
        proxy = proxy if proxy > 0.05 else 0.0
        return 1.0 / (math.exp(min(max(-8.0 * proxy, -500.0), 500.0)) + 1.0)


class PyTCBOController:
    def __init__(self):
        self.integral, self.hist = 0.0, []

    def step(self, p_h1, kappa, dt):
        e = max(0.72 - p_h1, 0.0)
        self.integral = min(max(self.integral + dt * e, -5.0), 5.0)
        k = min(max(kappa + (e * 0.8 + self.integral * 0.2), 0.0), 5.0)
        self.hist = (self.hist + [k])[-100:]
        return k


# ---- agreement ---------------------------------------------------------------------------------------------


def check_agreement(rng):
    state = RustUPDEStepper(noise_amplitude=0.0).run(THETA16, 2000)
    theta, _ = euler_run(THETA16, 2000)
    assert angular_gap(state["theta"], theta) < 1e-12, "stepper disagrees with the numpy Euler loop"

    ours, peer = RustSECFunctional(), NumpySEC()
    for _ in range(50):
        th, prev = rng.uniform(0, TWO_PI, 16).tolist(), rng.uniform(0, TWO_PI, 16).tolist()
        a, b = ours.evaluate(th, prev, 0.01), peer.evaluate(th, prev, 0.01)
        for key in a:
            assert math.isclose(a[key], b[key], rel_tol=1e-9, abs_tol=1e-12), key
        assert math.isclose(a["v_coupling"], sec_terms(th, prev)[0], rel_tol=1e-12)

    ours, peer = RustL16Controller(), PyL16()
    for _ in range(300):
        args = (THETA16, rng.uniform(), rng.uniform(), rng.normal(), rng.normal(), rng.normal(), rng.uniform(),
                0.0, 0.01)
        a, b = ours.step(*args), peer.step(*args)
        for key in a:
            assert math.isclose(a[key], b[key], rel_tol=1e-12, abs_tol=1e-9), key

    ours, peer = RustTCBOObserver(), NumpyObserver()
    for _ in range(80):
        frame = (rng.uniform(0, 0.1, 16)).tolist()
        assert math.isclose(ours.push_and_compute(frame, True), peer.push_and_compute(frame, True), rel_tol=1e-12)

    ours, peer = RustTCBOController(), PyTCBOController()
    for _ in range(300):
        p, k = rng.uniform(), rng.uniform(0, 5)
        assert ours.step(p, k, 0.1) == peer.step(p, k, 0.1)


# ---- timing ------------------------------------------------------------------------------------------------


def main():
    rng = np.random.default_rng(11)
    check_agreement(rng)
    print("agreement checked (stepper, SEC, L16, TCBO observer and controller)")

    stepper = RustUPDEStepper(noise_amplitude=0.0)
    ours = total_seconds(lambda: stepper.run(THETA16, LONG_RUN))
    theirs = total_seconds(lambda: euler_run(THETA16, LONG_RUN // 10)) * 10  # a tenth, scaled: the loop is uniform
    rows = [("UPDE run, 100,000 steps", ours, theirs, 10)]

    theta = THETA16
    prev = [x - 0.001 for x in THETA16]
    sec, sec_peer = RustSECFunctional(), NumpySEC()
    rows.append(("SEC evaluate", total_seconds(lambda: sec.evaluate(theta, prev, 0.01), CALLS),
                 total_seconds(lambda: sec_peer.evaluate(theta, prev, 0.01), CALLS // 10) * 10, 20))
    l16, l16_peer = RustL16Controller(), PyL16()
    args = (theta, 0.8, 0.7, 0.1, 0.2, 0.3, 0.5, 0.0, 0.01)
    rows.append(("L16 step", total_seconds(lambda: l16.step(*args), CALLS),
                 total_seconds(lambda: l16_peer.step(*args), CALLS // 10) * 10, 20))
    observer, observer_peer = RustTCBOObserver(), NumpyObserver()
    stream = rng.uniform(0, 0.1, (64, 16)).tolist()
    rows.append(("TCBO push_and_compute",
                 total_seconds(lambda: [observer.push_and_compute(f, True) for f in stream], CALLS // 64),
                 total_seconds(lambda: [observer_peer.push_and_compute(f, True) for f in stream], CALLS // 640) * 10, 20))
    controller, controller_peer = RustTCBOController(), PyTCBOController()
    rows.append(("TCBO controller step", total_seconds(lambda: controller.step(0.5, 1.0, 0.1), CALLS),
                 total_seconds(lambda: controller_peer.step(0.5, 1.0, 0.1), CALLS), 20))

    print(f"{'workload':<26} {'module s':>9} {'peer s':>9} {'ratio':>7}  goal")
    for name, ours, theirs, goal in rows:
        ratio = theirs / ours
        mark = "ok" if ratio >= goal else "MISSED"
        print(f"{name:<26} {ours:9.3f} {theirs:9.3f} {ratio:6.1f}x  {goal}x {mark}")


if __name__ == "__main__":
    main()
