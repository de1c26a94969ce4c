"""Independent numpy versions of the phase-model formulas, shared by the tests and the benchmark."""

import math

import numpy as np

TWO_PI = 6.283185307179586
OMEGA = np.array([1.329, 251.327, 0.628, 31.416, 6.283, 49.199, 3.142, 0.105,
                  1.571, 0.942, 0.209, 0.042, 0.013, 0.006, 0.003, 0.991])


def distance_decay_coupling(n):
    """0.45 exp(-0.3 |i - j|) between layers i and j, none from a layer to itself."""
    idx = np.arange(n)
    k = 0.45 * np.exp(-0.3 * np.abs(idx[:, None] - idx[None, :]).astype(float))
    np.fill_diagonal(k, 0.0)
    return k


def coupling_matrix():
    k = distance_decay_coupling(16)
    for a, b, value in [(0, 1, 0.302), (1, 2, 0.201), (2, 3, 0.252), (3, 4, 0.154), (4, 6, 0.15), (0, 15, 0.05)]:
        k[a, b] = k[b, a] = value
    return k


def layers(n):
    """Engine settings for n layers: the default frequencies repeated and the distance-decay coupling."""
    return {"omega": np.resize(OMEGA, n).tolist(), "k": distance_decay_coupling(n).reshape(-1).tolist(), "n": n}


def euler_run(theta, n_steps, dt=0.01, field_pressure=0.1, knm=None):
    """Drift-only Euler integration; returns the final phases and the last drift."""
    k = coupling_matrix() if knm is None else knm
    theta = np.asarray(theta, dtype=float)
    drift = np.zeros(16)
    for _ in range(n_steps):
        coupling = (k * np.sin(theta[None, :] - theta[:, None])).sum(axis=1)
        drift = field_pressure * np.cos(theta) + (coupling + OMEGA)
        theta = np.mod(theta + drift * dt, TWO_PI)
    return theta, drift


def order_parameter(theta):
    theta = np.asarray(theta, dtype=float)
    if theta.size == 0:
        return 0.0
    return min(1.0, float(np.hypot(np.sin(theta).mean(), np.cos(theta).mean())))


def angular_gap(a, b):
    """Largest distance between two phase vectors on the circle (0 and 2pi are the same point)."""
    d = np.mod(np.asarray(a) - np.asarray(b) + math.pi, TWO_PI) - math.pi
    return float(np.max(np.abs(d)))


def sec_terms(theta, theta_prev=None, dt=0.01, lambda_omega=0.1, lambda_entropy=0.01, knm=None):
    """(v_coupling, v_frequency, v_entropy) of the SEC functional."""
    k = coupling_matrix() if knm is None else np.asarray(knm, dtype=float).reshape(16, 16)
    theta = np.asarray(theta, dtype=float)
    dt_eff = max(dt, 1e-12) if not math.isnan(dt) else 1e-12
    m = min(theta.size, 16)
    head = theta[:m]
    coupling = float((k[:m, :m] * (1.0 - np.cos(head[:, None] - head[None, :]))).sum())
    frequency = 0.0
    if theta_prev is not None:
        prev = np.asarray(theta_prev, dtype=float)
        m2 = min(theta.size, prev.size, 16)
        frequency = lambda_omega * float((((theta[:m2] - prev[:m2]) / dt_eff - OMEGA[:m2]) ** 2).sum())
    entropy = 0.0
    if theta.size:
        bins = max(theta.size, 16)
        phi = np.arange(bins) / bins * TWO_PI
        p = np.exp(2.0 * np.cos(phi[:, None] - theta[None, :])).sum(axis=1)
        p = p / p.sum()
        p = p[p > 1e-12]
        entropy = lambda_entropy * max(math.log(bins) + float((p * np.log(p)).sum()), 0.0)
    return coupling, frequency, entropy


def tcbo_p_h1(frames, n=16, beta=8.0, window=50):
    """p_h1 from the newest window + 2 frames: delay-embedded joint cloud, spread of centroid distances."""
    need = window + 2
    recent = frames[-need:]
    series = np.zeros((n, need))
    for t, frame in enumerate(recent):
        m = min(n, len(frame))
        series[:m, t] = frame[:m]
    # point p, oscillator k, coordinates (s[p+2], s[p+1], s[p])
    points = np.array([[series[k, p + 2 - d] for k in range(n) for d in range(3)] for p in range(window)])
    radii = np.sqrt(((points - points.mean(axis=0)) ** 2).sum(axis=1))
    sigma = radii.std()
    proxy = 0.85 * sigma - 0.15 * sigma if sigma > 1e-12 else 0.0
    persistence = proxy if proxy > 0.05 else 0.0
    z = min(max(-beta * persistence, -500.0), 500.0)
    return 1.0 / (math.exp(z) + 1.0)
