"""Speed of the statistics functions against numpy and plain-Python peers.

Every case starts from the same Python list a caller would hold, so the peers pay for their own conversion just
as the module does. Before timing, each case checks that the module and both peers agree. The ratios printed are
peer time / module time: above 1 the module is faster.
"""

import math
import statistics

import numpy as np

import vexhold_kernel as vk
from timing import median_seconds

RUNS = 15


def py_softmax(flat, cols):
    out = []
    for r in range(len(flat) // cols):
        row = flat[r * cols:(r + 1) * cols]
        m = max(row)
        e = [math.exp(x - m) for x in row]
        s = sum(e)
        out.extend(v / s for v in e)
    return out


def np_softmax(flat, cols):
    a = np.asarray(flat).reshape(-1, cols)
    e = np.exp(a - a.max(axis=1, keepdims=True))
    return (e / e.sum(axis=1, keepdims=True)).ravel().tolist()


def py_confidence(flat, cols):
    out = []
    for r in range(len(flat) // cols):
        h = -sum(p * math.log(p) for p in flat[r * cols:(r + 1) * cols] if p > 1e-12)
        out.append(min(max(1.0 - h / math.log(cols), 0.0), 1.0))
    return out


def np_confidence(flat, cols):
    a = np.asarray(flat).reshape(-1, cols)
    terms = np.where(a > 1e-12, a * np.log(np.where(a > 1e-12, a, 1.0)), 0.0)
    return np.clip(1.0 + terms.sum(axis=1) / math.log(cols), 0.0, 1.0).tolist()


def py_aggregate(flat, n_prem, n_hyp):
    per = [statistics.fmean(flat[h::n_hyp][:n_prem]) for h in range(n_hyp)]
    k = max(int(0.75 * n_hyp), 1)
    return sum(sorted(per)[:k]) / k, per


def np_aggregate(flat, n_prem, n_hyp):
    per = np.asarray(flat).reshape(n_prem, n_hyp).mean(axis=0)
    k = max(int(0.75 * n_hyp), 1)
    return float(np.sort(per)[:k].mean()), per.tolist()


def py_percentile_rank(values, value):
    return sum(1 for v in values if v <= value) / len(values)


def np_percentile_rank(values, value):
    return float(np.count_nonzero(np.asarray(values) <= value)) / len(values)


def main():
    generator = np.random.default_rng(7)
    logits = generator.normal(0.0, 3.0, 3 * 4096).tolist()
    probs = generator.dirichlet([0.7, 0.7, 0.7], 4096).ravel().tolist()
    scores = generator.uniform(0.0, 1.0, 32 * 64).tolist()
    values = generator.uniform(0.0, 1.0, 100_000).tolist()

    cases = [
        ("softmax, 4096 rows x 3", lambda: vk.rust_softmax(logits, 3),
         lambda: np_softmax(logits, 3), lambda: py_softmax(logits, 3), 1e-13),
        ("entropy confidence, 4096 x 3", lambda: vk.rust_probs_to_confidence(probs, 3),
         lambda: np_confidence(probs, 3), lambda: py_confidence(probs, 3), 1e-12),
        ("chunk aggregation, 32 x 64", lambda: vk.rust_aggregate_chunk_scores(scores, 32, 64, "mean", "trimmed_mean"),
         lambda: np_aggregate(scores, 32, 64), lambda: py_aggregate(scores, 32, 64), 1e-13),
        ("percentile rank, 100k", lambda: vk.rust_percentile_rank(values, 0.37),
         lambda: np_percentile_rank(values, 0.37), lambda: py_percentile_rank(values, 0.37), 0.0),
        ("sum, 100k", lambda: vk.rust_sum_f64(values), lambda: float(np.sum(values)), lambda: sum(values), 1e-12),
        ("mean, 100k", lambda: vk.rust_mean(values), lambda: float(np.mean(values)),
         lambda: sum(values) / len(values), 1e-12),
    ]

    print(f"{'case':<30} {'module us':>10} {'numpy x':>8} {'python x':>9}")
    for name, module, numpy_peer, python_peer, tolerance in cases:
        expected = module()
        for peer in (numpy_peer, python_peer):
            got = peer()
            np.testing.assert_allclose(np.hstack(got, dtype=float) if isinstance(got, tuple) else got,
                                       np.hstack(expected, dtype=float) if isinstance(expected, tuple) else expected,
                                       rtol=tolerance, atol=1e-15, err_msg=name)
        module_s = median_seconds(module, RUNS)
        print(f"{name:<30} {module_s * 1e6:>10.1f} {median_seconds(numpy_peer, RUNS) / module_s:>8.2f} "
              f"{median_seconds(python_peer, RUNS) / module_s:>9.2f}")


if __name__ == "__main__":
    main()
