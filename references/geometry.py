"""An independent numpy version of the geometry engine's outer step, shared by the tests and the benchmark.

The spectrum comes from numpy.linalg.eigh, so eigenvalues agree with the engine's own solver to rounding and
eigenvectors agree wherever the spectrum is simple; the signs follow the same orientation rules.
"""

import math

import numpy as np

from references.phase import OMEGA, TWO_PI, coupling_matrix, order_parameter

MASK64 = (1 << 64) - 1
BOUNDARY = 0.72
WEIGHTS = (1.0, 0.5, 0.3, 0.2, 0.4, 0.1, 0.3, 0.05)
KEYS = ["step", "r_global", "fiedler_value", "spectral_gap", "h_rec", "gate_open", "refusal", "w_valid",
        "eigval_ordered", "u_total", "c_micro", "pgbo_u_norm", "pgbo_h_frob", "tcbo_p_h1", "tcbo_gate_open"]


class XorShift:
    def __init__(self, seed):
        self.state = (seed & MASK64) or 0xdeadbeefcafebabe

    def next_u64(self):
        x = self.state
        x ^= (x << 13) & MASK64
        x ^= x >> 7
        x ^= (x << 17) & MASK64
        self.state = x
        return x

    def next_f64(self):
        return (self.next_u64() >> 11) * 2.0 ** -53

    def next_gaussian(self):
        u1 = self.next_f64()
        u2 = self.next_f64()
        return math.sqrt(-2.0 * math.log(max(u1, 1e-300))) * math.cos(TWO_PI * u2)


def softplus(x):
    with np.errstate(over="ignore"):
        return np.where(x > 20.0, x, np.where(x < -20.0, 0.0, np.log(np.exp(x) + 1.0)))


def sigmoid(x):
    with np.errstate(over="ignore"):
        return np.where(x > 20.0, 1.0, np.where(x < -20.0, 0.0, 1.0 / (np.exp(-x) + 1.0)))


def laplacian_spectrum(w):
    """Eigenvalues (clamped at 0, ascending) and eigenvectors (columns) of I - D^-1/2 W D^-1/2, isolated
    nodes contributing a zero row and column."""
    degree = w.sum(axis=1)
    connected = degree > 1e-12
    dinv = np.where(connected, 1.0 / np.sqrt(np.where(connected, degree, 1.0)), 0.0)
    lap = np.eye(len(w)) - dinv[:, None] * w * dinv[None, :]
    lap[~connected, :] = 0.0
    lap[:, ~connected] = 0.0
    values, vectors = np.linalg.eigh(lap)
    return np.maximum(values, 0.0), vectors


class NumpySSGF:
    """The outer step with numpy arrays. `noise`, when given, is an iterator of the micro-cycle's normal
    draws (see `noise_stream`), so a timing can leave the pure-Python generator out."""

    def __init__(self, omega=None, k=None, n=16, lr_z=0.01, n_micro=10, noise_amp=0.02, pgbo_enabled=True,
                 seed=42, noise=None):
        self.omega = np.asarray(OMEGA if omega is None else omega, dtype=float)
        self.k = np.asarray(coupling_matrix() if k is None else k, dtype=float).reshape(-1)
        assert len(self.omega) == n and len(self.k) == n * n
        self.k = self.k.reshape(n, n)
        self.n, self.lr_z, self.n_micro, self.noise_amp = n, lr_z, n_micro, noise_amp
        rng = XorShift(seed)
        self.z = np.array([rng.next_f64() - 0.5 for _ in range(n * (n - 1) // 2)])
        self.theta = np.array([rng.next_f64() * TWO_PI for _ in range(n)])
        self.noise = noise if noise is not None else noise_stream(seed)
        self.pgbo = pgbo_enabled
        self.kappa, self.theta_prev, self.u_norm, self.h_frob = 0.3, None, 0.0, 0.0
        self.h = np.zeros((n, n))
        self.h_hist, self.plv_hist, self.lr_scale, self.refusing = [], [], 1.0, False
        self.p_h1, self.steps = 0.0, 0
        self.iu = np.triu_indices(n, 1)
        self.w = self.decode()
        self.values, vectors = laplacian_spectrum(self.w)
        largest = vectors[np.abs(vectors).argmax(axis=0), range(n)] if n else np.zeros(0)
        self.vectors = vectors * np.where(largest < 0, -1.0, 1.0)

    def decode(self):
        w = np.zeros((self.n, self.n))
        w[self.iu] = softplus(self.z)
        return w + w.T

    def pgbo_step(self, dt=0.01):
        if self.theta_prev is None:
            u = np.zeros(self.n)
        else:
            u = (np.mod(np.mod(self.theta - self.theta_prev + math.pi, TWO_PI) + TWO_PI, TWO_PI) - math.pi) / dt
        self.theta_prev = self.theta.copy()
        norm = float(np.sqrt((u * u).sum()))
        if norm > 1e-12:
            s = 1.0 / (norm / 10.0 + 1.0)
            u, norm = u * s, norm * s
        self.h = np.outer(self.kappa * u, u)
        self.u_norm, self.h_frob = norm, float(np.sqrt((self.h ** 2).sum()))

    def micro_cycle(self):
        dt = 0.001
        gain = 0.1 if self.pgbo else 0.0
        for _ in range(self.n_micro):
            th = self.theta
            s = np.sin(th[None, :] - th[:, None])
            g = np.fromiter((next(self.noise) for _ in range(self.n)), float, self.n)
            velocity = (self.omega + (self.k * s).sum(axis=1)) + 0.1 * (self.w * s).sum(axis=1) \
                + gain * (self.h * s).sum(axis=1) + 0.05 * np.cos(th) + math.sqrt(dt) * self.noise_amp * g
            self.theta = np.mod(th + dt * velocity, TWO_PI)

    def costs(self, r):
        n, th, values, vectors, w = self.n, self.theta, self.values, self.vectors, self.w
        c_micro = 1.0 - min(r, 1.0) if n else 1.0
        c7 = float(((vectors[:, 1] - np.eye(n)[:, 1]) ** 2).sum()) if n >= 2 else 0.0
        c8 = 0.0
        if n >= 8:
            psi = math.atan2(np.sin(th).mean(), np.cos(th).mean())
            c8 = math.sin(th[7] - psi) ** 2 / max(values[1], 1e-12)
        c9 = (w[8].sum() / n - 1.0) ** 2 if n >= 9 else 0.0
        c_reg = 0.01 * float((w ** 2).sum()) + (0.1 / (values[1] + 1e-8) if n >= 2 else 0.1)
        c_tcbo = shortfall(self.p_h1) ** 2
        c_pgbo = 0.01 * float((self.h ** 2).sum()) if self.pgbo else 0.0
        terms = (c_micro, c7, c8, c9, 0.0, c_reg, c_tcbo, c_pgbo)
        return c7, c8, sum(a * b for a, b in zip(WEIGHTS, terms)), c_micro

    def latent_gradient(self):
        n, w = self.n, self.w
        g = 0.002 * w
        if n >= 9:
            row = 2.0 * (w[8].sum() / n - 1.0) / n * 0.2
            mask = np.arange(n) != 8
            g[8, mask] += row
            g[mask, 8] += row
        return sigmoid(self.z) * (g + g.T)[self.iu]

    def controller(self, r, plv, c7):
        """h_rec, gate and refusal of the closure controller with the engine's geometry."""
        n, th = self.n, self.theta
        gap = shortfall(self.p_h1)
        h = gap + (1.0 - min(max(r, 0.0), 1.0))
        if n:
            drift = float(((self.vectors - np.eye(n)) ** 2).sum())
            spread = float(np.var(np.sin(th)) + np.var(np.cos(th)))
            h = 0.01 * self.h_frob + (gap + ((1.0 - min(max(r, 0.0), 1.0)) + drift + spread))
        h = max(h, 0.0)
        self.h_hist = (self.h_hist + [h])[-100:]
        self.plv_hist = (self.plv_hist + [plv])[-10:]
        refusal = False
        if len(self.h_hist) >= 6:
            last = self.h_hist[-5:]
            refusal = all(b > a for a, b in zip(last, last[1:]))
            self.refusing, self.lr_scale = refusal, (0.5 if refusal else 1.0)
        return h, sum(self.plv_hist) / len(self.plv_hist) > 0.6, refusal

    def outer_step(self):
        n = self.n
        self.w = self.decode()
        log = {"step": self.steps, "pgbo_u_norm": 0.0, "pgbo_h_frob": 0.0}
        if self.pgbo:
            self.pgbo_step()
            log["pgbo_u_norm"], log["pgbo_h_frob"] = self.u_norm, self.h_frob
        self.micro_cycle()
        r = order_parameter(self.theta)
        values, vectors = laplacian_spectrum(self.w)
        flips = np.where((vectors * self.vectors).sum(axis=0) < 0, -1.0, 1.0)
        self.values, self.vectors = values, vectors * flips
        c7, c8, u_total, c_micro = self.costs(r)
        self.z = self.z - self.lr_z * self.lr_scale * self.latent_gradient()
        a, b = min(max(n - 2, 0), 6), min(max(n - 1, 0), 8)
        plv = abs(math.cos(self.theta[a] - self.theta[b])) if n else 0.0
        h_rec, gate, refusal = self.controller(r, plv, c7)
        if self.pgbo and not refusal:
            self.kappa = min(max((0.2 * r + 0.9) * self.kappa, 0.0), 5.0)
        log.update(r_global=r, fiedler_value=fiedler(values), spectral_gap=gap_ratio(values), h_rec=h_rec,
                   gate_open=gate, refusal=refusal, w_valid=True, eigval_ordered=True, u_total=u_total,
                   c_micro=c_micro, tcbo_p_h1=self.p_h1, tcbo_gate_open=self.p_h1 > BOUNDARY)
        self.steps += 1
        return {key: log[key] for key in KEYS}

    def audio_mapping(self):
        n, th = self.n, self.theta
        r = order_parameter(th)
        beat, pulse, angle = 10.0, 6.0, 0.0
        if n >= 2:
            beat = abs(math.cos(th[1])) * 39.5 + 0.5
            pulse = abs(math.cos(th[3])) * 19 + 1 if n >= 4 else 6.0
            angle = math.degrees(th[6] % TWO_PI) if n >= 7 else 0.0
        band = next((name for limit, name in [(4, "delta"), (8, "theta"), (12, "alpha"), (30, "beta")]
                     if beat < limit), "gamma")
        if n < 2:
            band = "alpha"
        theurgic = self.p_h1 > BOUNDARY and r > 0.95
        return {"r_global": r, "entrainment_intensity": r, "beat_hz": beat, "pulse_hz": pulse,
                "spatial_angle_deg": angle, "brainwave_band": band, "fiedler_stability": fiedler(self.values),
                "spectral_gap": gap_ratio(self.values),
                "geometry_density": float((self.w > 0.01).sum()) / max((n - 1) * n, 1),
                "l16_gate_open": bool(self.plv_hist) and sum(self.plv_hist) / len(self.plv_hist) > 0.6,
                "l16_refusal": self.refusing, "tcbo_p_h1": self.p_h1, "tcbo_gate_open": self.p_h1 > BOUNDARY,
                "pgbo_u_norm": self.u_norm, "pgbo_h_frob": self.h_frob, "theurgic_mode": theurgic,
                "healing_acceleration": 1.75 if theurgic else 1.0}


def noise_stream(seed):
    """The micro-cycle's normal draws: a generator seeded one past the engine's seed, modulo 2^64."""
    rng = XorShift((seed + 1) & MASK64)
    while True:
        yield rng.next_gaussian()


def shortfall(p_h1):
    """How far p_h1 falls below the boundary threshold; a NaN p_h1 counts as no shortfall."""
    return 0.0 if math.isnan(p_h1) else max(BOUNDARY - p_h1, 0.0)


def fiedler(values):
    return float(values[1]) if len(values) >= 2 else 0.0


def gap_ratio(values):
    return float(values[1] / values[2]) if len(values) >= 3 and values[2] >= 1e-12 else 0.0
