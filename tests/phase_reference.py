"""Independent numpy versions of the phase-model formulas, shared by the tests and the benchmark."""

import math

import numpy as np

TWO_PI = 6.283185307179586
OMEGA = np.array([1.329, 251.327, 0.628, 31.416, 6.283, 49.199, 3.142, 0.105,
                  1.571, 0.942, 0.209, 0.042, 0.013, 0.006, 0.003, 0.991])


def coupling_matrix():
    idx = np.arange(16)
    k = 0.45 * np.exp(-0.3 * np.abs(idx[:, None] - idx[None, :]).astype(float))
    for a, b, value in [(0, 1, 0.302), (1, 2, 0.201), (2, 3, 0.252), (3, 4, 0.154), (4, 6, 0.15), (0, 15, 0.05)]:
        k[a, b] = k[b, a] = value
    np.fill_diagonal(k, 0.0)
    return k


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
