"""Statistics and calibration: reductions, softmax and NLI conversions, calibration, aggregation and attribution."""
import math
import statistics

import numpy as np
import pytest
import scipy.special
import scipy.stats
from hypothesis import given
from hypothesis import strategies as st

import vexhold_kernel as vk

from references.floats import INF, NAN, U64_MAX, same_bits


def rng(seed):
    return np.random.default_rng(seed)


# Every ValueError of the statistics, with the check that must win when several fail.
@pytest.mark.parametrize(
    "function, args, message",
    [
        (vk.rust_mean, ([],), "values must be non-empty"),
        (vk.rust_mean, ([1.0, NAN],), "values must be finite"),
        (vk.rust_sum_f64, ([1.0, INF],), "values must be finite"),
        (vk.rust_product_f64, ([-INF],), "values must be finite"),
        (vk.rust_ema_update, (INF, NAN, 0.0), "value must be finite"),
        (vk.rust_ema_update, (INF, 0.5, 0.0), "alpha must be in (0, 1]"),
        (vk.rust_ema_update, (None, 0.5, NAN), "alpha must be in (0, 1]"),
        (vk.rust_ema_update, (None, 0.5, 1.0000000000000002), "alpha must be in (0, 1]"),
        (vk.rust_ema_update, (INF, 0.5, 0.5), "previous must be finite when provided"),
        (vk.rust_ema_update, (NAN, 0.5, 1.0), "previous must be finite when provided"),
        (vk.rust_percentile_rank, ([], NAN), "value must be finite"),
        (vk.rust_percentile_rank, ([NAN], INF), "value must be finite"),
        (vk.rust_percentile_rank, ([0.1, -INF], 0.5), "values must be finite"),
        (vk.rust_conformal_quantile, ([], 0.0), "coverage must be in (0, 1)"),
        (vk.rust_conformal_quantile, ([], 1.0), "coverage must be in (0, 1)"),
        (vk.rust_conformal_quantile, ([-1.0], NAN), "coverage must be in (0, 1)"),
        (vk.rust_conformal_quantile, ([], 0.5), "residuals must be non-empty"),
        (vk.rust_conformal_quantile, ([0.1, -1.0], 0.5), "residuals must be finite and non-negative"),
        (vk.rust_conformal_quantile, ([INF], 0.5), "residuals must be finite and non-negative"),
        (vk.rust_conformal_quantile, ([NAN], 0.5), "residuals must be finite and non-negative"),
        (vk.rust_beta_posterior_mean, (0.0, 0.0, 5, 4), "alpha_prior must be finite and > 0"),
        (vk.rust_beta_posterior_mean, (INF, 1.0, 0, 0), "alpha_prior must be finite and > 0"),
        (vk.rust_beta_posterior_mean, (1.0, NAN, 5, 4), "beta_prior must be finite and > 0"),
        (vk.rust_beta_posterior_mean, (1.0, -2.0, 0, 0), "beta_prior must be finite and > 0"),
        (vk.rust_beta_posterior_mean, (1.0, 1.0, 5, 4), "successes cannot exceed pulls"),
        (vk.rust_wilson_score_interval, (1.5, 10, 0.0), "p_hat must be finite and in [0, 1]"),
        (vk.rust_wilson_score_interval, (-0.1, 10, 0.95), "p_hat must be finite and in [0, 1]"),
        (vk.rust_wilson_score_interval, (NAN, 0, 0.95), "p_hat must be finite and in [0, 1]"),
        (vk.rust_wilson_score_interval, (0.5, 0, 0.0), "confidence must be in (0, 1)"),
        (vk.rust_wilson_score_interval, (0.5, 10, 1.0), "confidence must be in (0, 1)"),
        (vk.rust_wilson_score_interval, (0.5, 10, NAN), "confidence must be in (0, 1)"),
        (vk.rust_standard_normal_quantile, (0.0,), "p must be finite and in (0, 1)"),
        (vk.rust_standard_normal_quantile, (-0.0,), "p must be finite and in (0, 1)"),
        (vk.rust_standard_normal_quantile, (1.0,), "p must be finite and in (0, 1)"),
        (vk.rust_standard_normal_quantile, (NAN,), "p must be finite and in (0, 1)"),
        (vk.rust_reduce_claim_attribution, ([], 0, 0), "n_claims must be >= 1"),
        (vk.rust_reduce_claim_attribution, ([0.1], 1, 0), "n_src must be >= 1"),
        (vk.rust_reduce_claim_attribution, ([0.1], 2**63, 2**63), "n_claims * n_src overflow"),
        (vk.rust_reduce_claim_attribution, ([0.1], U64_MAX, 2), "n_claims * n_src overflow"),
        (vk.rust_reduce_claim_attribution, ([0.0] * 5, 2, 3), "flat_divergences length mismatch: expected 6, got 5"),
        (vk.rust_reduce_claim_attribution, ([0.1], 2**62, 2),
         "flat_divergences length mismatch: expected 9223372036854775808, got 1"),
        (vk.rust_reduce_claim_attribution, ([0.1], U64_MAX, 1),
         "flat_divergences length mismatch: expected 18446744073709551615, got 1"),
        (vk.rust_confusion_counts_threshold, ([0.1], [], NAN), "scores and labels must have same length"),
        (vk.rust_confusion_counts_threshold, ([INF], [True], NAN), "threshold must be finite"),
        (vk.rust_confusion_counts_threshold, ([0.1, NAN], [True, False], 0.5), "scores must be finite"),
    ],
)
def test_value_errors_in_check_order(function, args, message):
    with pytest.raises(ValueError) as caught:
        function(*args)
    assert str(caught.value) == message


@pytest.mark.parametrize(
    "function, args",
    [
        (vk.rust_softmax, ([1.0], -1)),
        (vk.rust_probs_to_divergence, ([0.5, 0.5], 2, -1, 0)),
        (vk.rust_beta_posterior_mean, (1.0, 1.0, -1, 4)),
        (vk.rust_wilson_score_interval, (0.5, -1, 0.95)),
        (vk.rust_sum_i64, ([2**63],)),
        (vk.rust_aggregate_chunk_scores, ([0.1], 2**64, 1, "mean", "mean")),
    ],
)
def test_negative_or_too_large_integers_overflow(function, args):
    with pytest.raises(OverflowError):
        function(*args)


def test_parameter_names_and_trend_drop_description():
    assert vk.rust_ema_update(previous=None, value=0.3, alpha=0.5) == 0.3
    assert vk.rust_aggregate_chunk_scores_confidence_weighted(
        flat_scores=[0.2], flat_confidences=[1.0], n_prem=1, n_hyp=1, inner_agg="mean") == (0.2, [0.2])
    assert vk.rust_probs_to_divergence(probs=[0.1, 0.3, 0.6], cols=3, contradiction_idx=2, neutral_idx=1) == [0.75]
    assert vk.rust_trend_drop.__text_signature__ == "(values)"
    assert vk.rust_trend_drop.__doc__ == "Linear regression trend drop over coherence window."
    assert vk.rust_wilson_score_interval.__text_signature__ == "(p_hat, n, confidence)"


class TestReductions:
    @pytest.mark.parametrize(
        "values, expected",
        [([], -0.0), ([-0.0], -0.0), ([-0.0, -0.0], -0.0), ([0.0], 0.0), ([-0.0, 0.0], 0.0), ([1e308, 1e308], INF)],
    )
    def test_sum_starts_from_negative_zero(self, values, expected):
        assert same_bits(vk.rust_sum_f64(values), expected)

    @given(st.lists(st.integers(-(2**40), 2**40), max_size=50), st.integers(0, 20))
    def test_exact_sums_and_means_match_fsum(self, ints, shift):
        values = [i * 2.0**-shift for i in ints]  # every partial sum is exact
        assert vk.rust_sum_f64(values) == math.fsum(values)
        if values:
            assert vk.rust_mean(values) == math.fsum(values) / len(values)

    def test_sums_are_left_to_right(self):
        # 1e16 + 1 + 1 loses both ones left to right; an exact sum would keep them.
        values = [1e16, 1.0, 1.0]
        assert vk.rust_sum_f64(values) == 1e16 != math.fsum(values)
        assert vk.rust_mean([0.1] * 10) == sum([0.1] * 10) / 10

    @pytest.mark.parametrize(
        "values, expected",
        [([], 0), ([2**63 - 1, 1], -(2**63)), ([-(2**63), -1], 2**63 - 1), ([2**62] * 4, 0), ([5, -7, 3], 1)],
    )
    def test_sum_i64_wraps(self, values, expected):
        assert vk.rust_sum_i64(values) == expected

    @given(st.lists(st.integers(-(2**63), 2**63 - 1), max_size=30))
    def test_sum_i64_is_the_sum_modulo_2_64(self, values):
        wrapped = sum(values) % 2**64
        assert vk.rust_sum_i64(values) == (wrapped - 2**64 if wrapped >= 2**63 else wrapped)

    def test_product_matches_left_to_right_product(self):
        assert vk.rust_product_f64([]) == 1.0
        values = list(rng(1).uniform(-2.0, 2.0, 40))
        assert vk.rust_product_f64(values) == math.prod(values)

    @pytest.mark.parametrize(
        "previous, value, alpha, expected",
        [(None, 0.3, 0.5, 0.3), (1.0, 0.0, 0.25, 0.75), (0.2, 0.9, 1.0, 0.9), (None, -4.0, 1.0, -4.0),
         (0.7, 0.1, 0.3, 0.1 * 0.3 + 0.7 * (1.0 - 0.3))],
    )
    def test_ema_update(self, previous, value, alpha, expected):
        assert vk.rust_ema_update(previous, value, alpha) == expected

    @pytest.mark.parametrize(
        "values, expected",
        [([], 0.0), ([0.4], 0.0), ([0.9, 0.8, 0.7], 0.2), ([0.1, 0.3], -0.2), ([0.5, 0.5, 0.5], 0.0)],
    )
    def test_trend_drop(self, values, expected):
        assert vk.rust_trend_drop(values) == pytest.approx(expected, abs=1e-12)

    def test_trend_drop_does_not_validate(self):
        assert math.isnan(vk.rust_trend_drop([0.1, NAN, 0.3]))
        assert math.isnan(vk.rust_trend_drop([0.1, INF]))

    def test_trend_drop_matches_least_squares_fit(self):
        values = rng(2).uniform(0.0, 1.0, 64)
        slope = np.polyfit(np.arange(64), values, 1)[0]
        assert vk.rust_trend_drop(list(values)) == pytest.approx(-63 * slope, rel=1e-9)

    @pytest.mark.parametrize(
        "values, value, expected",
        [([], 0.5, 1.0), ([0.1, 0.5, 0.9], 0.5, 2 / 3), ([0.1, 0.5, 0.9], 0.0, 0.0), ([0.2], 0.2, 1.0),
         ([-0.0], 0.0, 1.0)],
    )
    def test_percentile_rank(self, values, value, expected):
        assert vk.rust_percentile_rank(values, value) == expected

    def test_percentile_rank_matches_scipy_weak_kind(self):
        generator = rng(3)
        for _ in range(50):
            values = generator.integers(0, 10, generator.integers(1, 30)).astype(float)
            value = float(generator.integers(-1, 11))
            expected = scipy.stats.percentileofscore(values, value, kind="weak") / 100
            assert vk.rust_percentile_rank(list(values), value) == pytest.approx(expected, rel=1e-15)


class TestProbabilities:
    @pytest.mark.parametrize(
        "logits, cols, expected",
        [
            ([0.0, 0.0, 1.0, 1.0, 5.0], 2, [0.5, 0.5, 0.5, 0.5, 0.0]),
            ([1.0, 2.0], 3, [0.0, 0.0]),
            ([1.0, 2.0], 0, []),
            ([], 2, []),
            ([1.0], U64_MAX, [0.0]),
            ([1000.0, 1000.0], 2, [0.5, 0.5]),
            ([-1000.0, 0.0], 2, [0.0, 1.0]),
            # A NaN sum leaves the row unnormalised: NaN where the arithmetic gave NaN, exp(x - max) elsewhere.
            ([NAN, 0.0, 1.0, 1.0], 2, [NAN, 1.0, 0.5, 0.5]),
            ([INF, 0.0], 2, [NAN, 0.0]),
            ([-INF, -INF], 2, [NAN, NAN]),
        ],
    )
    def test_softmax_rows(self, logits, cols, expected):
        result = vk.rust_softmax(logits, cols)
        assert len(result) == len(expected)
        assert all(same_bits(a, b) for a, b in zip(result, expected))

    @pytest.mark.parametrize("cols", [1, 2, 3, 7])
    def test_softmax_matches_scipy(self, cols):
        logits = rng(cols).normal(0.0, 5.0, 12 * cols)
        expected = scipy.special.softmax(logits.reshape(-1, cols), axis=1).ravel()
        np.testing.assert_allclose(vk.rust_softmax(list(logits), cols), expected, rtol=1e-13, atol=1e-300)

    @pytest.mark.parametrize(
        "probs, cols, expected",
        [
            ([0.5, 0.5], 2, [0.0]),
            ([1.0, 0.0, 0.0], 3, [1.0]),
            ([0.3, 0.7], 1, [1.0, 1.0]),
            ([0.3, 0.7], 3, []),
            ([0.3, 0.7], 0, []),
            ([0.5], U64_MAX, []),
            ([1.0, 1e-13, 0.5, 0.5, 0.2], 2, [1.0, 0.0]),  # tiny terms are left out; partial row ignored
            ([math.exp(-1.0)] * 2, 2, [0.0]),  # entropy beyond ln(cols) clamps at 0
            ([2.0, 2.0], 2, [1.0]),  # negative entropy clamps at 1
            ([1.0, -0.5, NAN], 3, [1.0]),  # negative and NaN terms contribute nothing
        ],
    )
    def test_confidence_rows(self, probs, cols, expected):
        assert vk.rust_probs_to_confidence(probs, cols) == pytest.approx(expected, abs=1e-15)

    @pytest.mark.parametrize("cols", [2, 3, 5])
    def test_confidence_matches_scipy_entropy(self, cols):
        probs = rng(10 + cols).dirichlet(np.full(cols, 0.7), 40)
        expected = 1.0 - scipy.stats.entropy(probs, axis=1) / math.log(cols)
        np.testing.assert_allclose(vk.rust_probs_to_confidence(list(probs.ravel()), cols), expected,
                                   rtol=1e-12, atol=1e-14)

    @pytest.mark.parametrize(
        "probs, cols, contradiction, neutral, expected",
        [
            ([0.25, 0.75], 2, 0, 0, [0.25]),
            ([0.25, 0.75, 0.5, 0.5], 2, 9, 9, [0.25, 0.5]),
            ([0.1, 0.3, 0.6], 3, 2, 1, [0.75]),
            ([0.1, 0.3, 0.6], 3, 7, 1, [0.15]),
            ([0.1, 0.3, 0.6], 3, 0, U64_MAX, [0.1]),
            ([0.1, 0.3, 0.6, 0.9], 3, 7, 8, [0.0]),
            ([-0.0, 0.3, 0.6], 3, 0, 5, [0.0]),  # + 0.0 turns a lone -0.0 into +0.0
            ([0.1, 0.3], 3, 0, 1, []),
            ([], 3, 0, 1, []),
            ([0.1], 0, 0, 1, []),
        ],
    )
    def test_divergence_rows(self, probs, cols, contradiction, neutral, expected):
        result = vk.rust_probs_to_divergence(probs, cols, contradiction, neutral)
        assert len(result) == len(expected)
        assert all(same_bits(a, b) for a, b in zip(result, expected))


def wilson(p_hat, n, z, z2):
    """The Wilson score interval, written out independently of the module."""
    denom = z2 / n + 1.0
    centre = (p_hat + z2 / (n + n)) / denom
    half = math.sqrt(p_hat * (1.0 - p_hat) / n + z2 / (n * 4.0 * n)) * z / denom
    return max(centre - half, 0.0), min(centre + half, 1.0)


class TestCalibration:
    @pytest.mark.parametrize(
        "residuals, coverage, expected",
        [
            ([0.3, 0.1, 0.2], 0.5, 0.2),
            ([0.3, 0.1, 0.2], 0.9, 0.3),
            ([0.3, 0.1, 0.2], 5e-324, 0.1),
            ([0.7], 0.999, 0.7),
            ([0.0, -0.0], 0.3, -0.0),  # -0.0 is accepted and sorts before +0.0
            ([0.0, -0.0], 0.7, 0.0),
        ],
    )
    def test_conformal_quantile(self, residuals, coverage, expected):
        assert same_bits(vk.rust_conformal_quantile(residuals, coverage), expected)

    def test_conformal_quantile_is_the_smallest_residual_covering_the_conformal_rank(self):
        generator = rng(20)
        for _ in range(40):
            residuals = generator.exponential(1.0, generator.integers(1, 60)).round(1)  # with ties
            coverage = float(generator.uniform(0.01, 0.99))
            rank = min(math.ceil(coverage * (len(residuals) + 1)), len(residuals))
            expected = min(r for r in residuals if (residuals <= r).sum() >= rank)
            assert vk.rust_conformal_quantile(list(residuals), coverage) == expected

    @pytest.mark.parametrize(
        "alpha, beta, successes, pulls, expected",
        [(1.0, 1.0, 3, 4, 4 / 6), (2.0, 5.0, 0, 0, 2 / 7), (0.5, 0.5, 10, 10, 10.5 / 11)],
    )
    def test_beta_posterior_mean(self, alpha, beta, successes, pulls, expected):
        assert vk.rust_beta_posterior_mean(alpha, beta, successes, pulls) == pytest.approx(expected, rel=1e-15)

    def test_beta_posterior_mean_matches_scipy(self):
        generator = rng(21)
        for _ in range(50):
            alpha, beta = generator.uniform(0.01, 20.0, 2)
            pulls = int(generator.integers(0, 10**6))
            successes = int(generator.integers(0, pulls + 1))
            expected = scipy.stats.beta(alpha + successes, beta + pulls - successes).mean()
            assert vk.rust_beta_posterior_mean(alpha, beta, successes, pulls) == pytest.approx(expected, rel=1e-13)
        # Any pull count is accepted, including the largest.
        assert vk.rust_beta_posterior_mean(1.0, 1.0, 0, U64_MAX) == pytest.approx(0.0, abs=1e-18)

    @pytest.mark.parametrize("p_hat, n", [(0.0, 1), (1.0, 1), (0.5, 10), (0.03, 1000), (0.999, 7), (0.2, U64_MAX)])
    def test_wilson_at_95_percent_uses_the_fixed_z_bit_for_bit(self, p_hat, n):
        z = 1.959963984540054
        assert z * z == 3.8414588206941254
        assert vk.rust_wilson_score_interval(p_hat, n, 0.95) == wilson(p_hat, float(n), z, z * z)

    def test_wilson_with_no_observations(self):
        assert vk.rust_wilson_score_interval(0.3, 0, 0.99) == (0.0, 0.0)

    @pytest.mark.parametrize(
        "confidence", [0.5, 0.8, 0.9, 0.99, 0.999, 1 - 1e-9, 1 - 2**-53, 0.4, 0.1, 1e-6, 1e-100])
    def test_wilson_honours_other_confidences(self, confidence):
        # The exact two-sided quantile: erf(z / sqrt 2) = confidence.
        z = math.sqrt(2.0) * float(scipy.special.erfinv(confidence))
        if confidence >= 0.5:
            assert z == pytest.approx(scipy.stats.norm.isf((1.0 - confidence) / 2), rel=1e-15)
        for p_hat, n in [(0.5, 10), (0.1, 200), (1.0, 3)]:
            lo, hi = vk.rust_wilson_score_interval(p_hat, n, confidence)
            exp_lo, exp_hi = wilson(p_hat, float(n), z, z * z)
            assert lo == pytest.approx(exp_lo, rel=1e-14, abs=1e-16)
            assert hi == pytest.approx(exp_hi, rel=1e-14, abs=1e-16)
        # With p_hat 0 the upper end is z^2 / (z^2 + n) to a few ulps: it shows z to full relative precision.
        for n in [1, 10**12]:
            _, hi = vk.rust_wilson_score_interval(0.0, n, confidence)
            assert hi == pytest.approx(z * z / (z * z + n), rel=1e-13)

    def test_wilson_widens_with_confidence_and_stays_in_unit_interval(self):
        widths = []
        for confidence in [0.5, 0.9, 0.95, 0.99, 0.9999]:
            lo, hi = vk.rust_wilson_score_interval(0.4, 25, confidence)
            assert 0.0 <= lo < 0.4 < hi <= 1.0
            widths.append(hi - lo)
        assert widths == sorted(widths)
        for p_hat in [0.0, 1e-9, 1.0]:
            lo, hi = vk.rust_wilson_score_interval(p_hat, 1, 0.999999)
            assert 0.0 <= lo <= hi <= 1.0

    @pytest.mark.parametrize(
        "p, expected",
        [(0.5, 0.0), (0.975, 1.959963985), (0.025, -1.959963985), (0.02425 - 1e-12, -1.97296),
         (0.97575 + 1e-12, 1.97296), (1e-300, -37.0471)],
    )
    def test_standard_normal_quantile_points(self, p, expected):
        assert vk.rust_standard_normal_quantile(p) == pytest.approx(expected, rel=1e-5, abs=1e-300)

    def test_standard_normal_quantile_is_unrefined_acklam(self):
        # The approximation, not the exact quantile: a visible error of order 1e-10 remains at 0.975.
        assert vk.rust_standard_normal_quantile(0.975) != scipy.stats.norm.ppf(0.975)

    def test_standard_normal_quantile_matches_scipy_within_acklam_error(self):
        generator = rng(22)
        central = generator.uniform(0.0, 1.0, 2000)
        tails = 10.0 ** generator.uniform(-300, -1.62, 1000)
        for p in np.concatenate([central, tails, 1.0 - tails[tails > 1e-15]]):
            if not 0.0 < p < 1.0:
                continue
            expected = scipy.stats.norm.ppf(p)
            assert vk.rust_standard_normal_quantile(float(p)) == pytest.approx(expected, rel=1.2e-9, abs=1e-300)

    @pytest.mark.parametrize("limit, tail_side", [(0.02425, 0.0), (0.97575, 1.0)])
    def test_standard_normal_quantile_switches_to_tail_formulas_past_the_region_limits(self, limit, tail_side):
        # One ulp apart the exact quantile moves by about 1e-15, but the two formulas differ by some 1e-9.
        inner = vk.rust_standard_normal_quantile(limit)
        outer = vk.rust_standard_normal_quantile(float(np.nextafter(limit, tail_side)))
        assert abs(inner - outer) > 1e-9
        for p, value in [(limit, inner), (np.nextafter(limit, tail_side), outer)]:
            assert value == pytest.approx(scipy.stats.norm.ppf(p), rel=1.2e-9)


class TestAggregation:
    SCORES = [0.2, 0.9, 0.4, 0.1]  # 2 premises x 2 hypotheses: columns [0.2, 0.4] and [0.9, 0.1]

    @pytest.mark.parametrize(
        "inner, per_hypothesis",
        [("max", [0.4, 0.9]), ("min", [0.2, 0.1]), ("mean", [0.3, 0.5]), ("MEAN", [0.4, 0.9]), ("", [0.4, 0.9])],
    )
    def test_inner_aggregation(self, inner, per_hypothesis):
        overall, per = vk.rust_aggregate_chunk_scores(self.SCORES, 2, 2, inner, "mean")
        assert per == pytest.approx(per_hypothesis, abs=1e-15)
        assert overall == pytest.approx(statistics.fmean(per_hypothesis), abs=1e-15)

    @pytest.mark.parametrize(
        "scores, n_prem, n_hyp, outer, expected",
        [
            ([0.1, 0.2, 0.3, 0.9], 1, 4, "trimmed_mean", (0.1 + 0.2 + 0.3) / 3),
            ([0.9, 0.3, 0.1, 0.2], 1, 4, "trimmed_mean", (0.1 + 0.2 + 0.3) / 3),
            ([0.7], 1, 1, "trimmed_mean", 0.7),
            ([0.1, 0.2, 0.3, 0.9], 1, 4, "max", 0.9),
            ([0.1, 0.2, 0.3, 0.9], 1, 4, "Max", (0.1 + 0.2 + 0.3 + 0.9) / 4),
            ([NAN, 0.2], 1, 2, "max", 0.2),
        ],
    )
    def test_outer_aggregation(self, scores, n_prem, n_hyp, outer, expected):
        overall, _ = vk.rust_aggregate_chunk_scores(scores, n_prem, n_hyp, "max", outer)
        assert overall == pytest.approx(expected, abs=1e-15)

    @pytest.mark.parametrize(
        "scores, n_prem, n_hyp, inner, expected",
        [
            ([], 3, 3, "max", (0.5, [0.5])),
            ([0.1], 0, 3, "max", (0.5, [0.5])),
            ([0.1], 3, 0, "max", (0.5, [0.5])),
            ([0.2, 0.9, 0.4], 2, 2, "min", (0.55, [0.2, 0.9])),  # the second column lost its last cell
            ([0.2, 0.9], 1, 4, "max", (0.525, [0.2, 0.9, 0.5, 0.5])),  # columns with no cell left score 0.5
            ([0.2, 0.9, 0.4, 0.1, 0.8], 2, 2, "max", (0.65, [0.4, 0.9])),  # cells beyond n_prem x n_hyp ignored
            ([NAN, NAN, 0.3, NAN], 2, 2, "min", (INF, [0.3, INF])),  # an all-NaN column has minimum +inf
            ([NAN, NAN], 1, 2, "max", (-INF, [-INF, -INF])),
            ([-0.0, 0.0], 2, 1, "max", (0.0, [0.0])),
            ([0.0, -0.0], 2, 1, "min", (-0.0, [-0.0])),
        ],
    )
    def test_missing_cells_and_nan(self, scores, n_prem, n_hyp, inner, expected):
        overall, per = vk.rust_aggregate_chunk_scores(scores, n_prem, n_hyp, inner, "mean")
        assert len(per) == len(expected[1])
        assert all(same_bits(a, b) or a == pytest.approx(b, abs=1e-15) for a, b in zip(per, expected[1]))
        assert same_bits(overall, expected[0]) or overall == pytest.approx(expected[0], abs=1e-15)

    @pytest.mark.parametrize("inner, reduce", [("mean", np.mean), ("min", np.min), ("max", np.max)])
    @pytest.mark.parametrize("outer", ["mean", "max", "trimmed_mean"])
    def test_matches_numpy(self, inner, reduce, outer):
        generator = rng(30)
        for _ in range(10):
            n_prem, n_hyp = (int(k) for k in generator.integers(1, 9, 2))
            matrix = generator.uniform(0.0, 1.0, (n_prem, n_hyp))
            per = reduce(matrix, axis=0)
            if outer == "mean":
                expected = per.mean()
            elif outer == "max":
                expected = per.max()
            else:
                expected = np.sort(per)[: max(int(0.75 * n_hyp), 1)].mean()
            overall, result = vk.rust_aggregate_chunk_scores(list(matrix.ravel()), n_prem, n_hyp, inner, outer)
            np.testing.assert_allclose(result, per, rtol=1e-14)
            assert overall == pytest.approx(expected, rel=1e-14)

    @pytest.mark.parametrize(
        "scores, confidences, n_prem, n_hyp, expected",
        [
            ([0.2, 0.8], [0.0, 0.0], 1, 2, (0.5, [0.2, 0.8])),  # no weight: plain mean
            ([0.2, 0.8], [1.0, 0.0], 1, 2, (0.2, [0.2, 0.8])),
            ([0.2, 0.8], [1.0, 3.0], 1, 2, (0.65, [0.2, 0.8])),
            ([0.2, 0.8], [1.0], 1, 2, (0.2, [0.2, 0.5])),  # the shorter list decides which cells exist
            ([0.2], [1.0, 1.0], 1, 2, (0.2, [0.2, 0.5])),
            ([0.2, 0.8], [5e-10, 4e-10], 1, 2, (0.5, [0.2, 0.8])),  # total weight at or below 1e-9
            ([0.2, 0.8], [2.0, -1.0], 1, 2, (-0.4, [0.2, 0.8])),  # negative weights take part
            ([0.2, 0.8], [NAN, 1.0], 1, 2, (0.5, [0.2, 0.8])),
            ([], [1.0], 1, 1, (0.5, [0.5])),
            ([0.2], [], 1, 1, (0.5, [0.5])),
            ([0.2], [1.0], 0, 1, (0.5, [0.5])),
            ([0.2], [1.0], 1, 0, (0.5, [0.5])),
        ],
    )
    def test_confidence_weighted(self, scores, confidences, n_prem, n_hyp, expected):
        overall, per = vk.rust_aggregate_chunk_scores_confidence_weighted(scores, confidences, n_prem, n_hyp, "max")
        assert per == pytest.approx(expected[1], abs=1e-15)
        assert overall == pytest.approx(expected[0], abs=1e-15)

    def test_confidence_weighted_matches_numpy_average(self):
        generator = rng(31)
        for _ in range(20):
            n_prem, n_hyp = (int(k) for k in generator.integers(1, 9, 2))
            scores = generator.uniform(0.0, 1.0, (n_prem, n_hyp))
            confidences = generator.uniform(0.0, 1.0, (n_prem, n_hyp))
            per = scores.min(axis=0)
            expected = np.average(per, weights=confidences.mean(axis=0))
            overall, result = vk.rust_aggregate_chunk_scores_confidence_weighted(
                list(scores.ravel()), list(confidences.ravel()), n_prem, n_hyp, "min")
            np.testing.assert_allclose(result, per, rtol=1e-15)
            assert overall == pytest.approx(expected, rel=1e-13)

    def test_huge_counts_over_short_lists(self):
        # Only the cells that exist are visited, so these return at once.
        assert vk.rust_aggregate_chunk_scores([0.1, 0.3], U64_MAX, 2, "mean", "max") == (0.3, [0.1, 0.3])
        assert vk.rust_aggregate_chunk_scores_confidence_weighted([0.1], [1.0], U64_MAX, 1, "min") == (0.1, [0.1])
        n_hyp = 200_000
        overall, per = vk.rust_aggregate_chunk_scores_confidence_weighted([0.2], [1.0], 1, n_hyp, "max")
        assert overall == 0.2 and len(per) == n_hyp and per[0] == 0.2 and set(per[1:]) == {0.5}
        overall, _ = vk.rust_aggregate_chunk_scores_confidence_weighted([0.2], [0.0], 1, n_hyp, "max")
        assert overall == pytest.approx((0.2 + 0.5 * (n_hyp - 1)) / n_hyp, rel=1e-12)
        overall, _ = vk.rust_aggregate_chunk_scores_confidence_weighted([0.2, 0.4], [-0.0, -0.0], 2, n_hyp, "max")
        assert overall == pytest.approx(0.5, rel=1e-5)

    @pytest.mark.parametrize("function", ["plain", "weighted"])
    @pytest.mark.parametrize("n_hyp", [2**40, 2**62, U64_MAX])
    def test_result_too_large_to_hold_is_a_memory_error(self, function, n_hyp):
        with pytest.raises(MemoryError):
            if function == "plain":
                vk.rust_aggregate_chunk_scores([0.1], 1, n_hyp, "mean", "mean")
            else:
                vk.rust_aggregate_chunk_scores_confidence_weighted([0.1], [1.0], 1, n_hyp, "mean")


class TestAttribution:
    @pytest.mark.parametrize(
        "divergences, n_claims, n_src, expected",
        [
            ([0.5, 0.2, 0.2], 1, 3, ([0.2], [1])),
            ([0.3, 0.1, 0.9, 0.9, 0.8, 0.7], 2, 3, ([0.1, 0.7], [1, 2])),
            ([0.4], 1, 1, ([0.4], [0])),
            ([0.4, NAN, 0.1], 1, 3, ([0.1], [2])),  # a NaN after the first column is never taken
            ([NAN, 0.1], 1, 2, ([NAN], [0])),  # a NaN in the first column is never replaced
            ([0.0, -0.0], 1, 2, ([0.0], [0])),  # -0.0 is not strictly less than 0.0
            ([INF, -INF], 1, 2, ([-INF], [1])),
        ],
    )
    def test_reduce_claim_attribution(self, divergences, n_claims, n_src, expected):
        minima, indices = vk.rust_reduce_claim_attribution(divergences, n_claims, n_src)
        assert indices == expected[1]
        assert all(same_bits(a, b) for a, b in zip(minima, expected[0]))

    def test_reduce_claim_attribution_matches_numpy(self):
        matrix = rng(40).integers(0, 6, (30, 7)) / 5.0  # many ties: the first source must win
        minima, indices = vk.rust_reduce_claim_attribution(list(matrix.ravel()), 30, 7)
        assert minima == list(matrix.min(axis=1))
        assert indices == list(matrix.argmin(axis=1))

    @pytest.mark.parametrize(
        "divergences, threshold, expected",
        [
            ([0.1, 0.5, 0.7], 0.5, (1 / 3, 1)),
            ([], 0.5, (0.0, 0)),
            ([NAN, 0.1], 0.5, (0.5, 1)),
            ([0.1, 0.2], NAN, (0.0, 0)),
            ([0.1, 0.2], INF, (1.0, 2)),
        ],
    )
    def test_coverage_from_divergences(self, divergences, threshold, expected):
        assert vk.rust_coverage_from_divergences(divergences, threshold) == expected

    def test_coverage_matches_numpy(self):
        divergences = rng(41).uniform(0.0, 1.0, 500)
        coverage, count = vk.rust_coverage_from_divergences(list(divergences), 0.3)
        assert count == int((divergences < 0.3).sum())
        assert coverage == count / 500

    @pytest.mark.parametrize(
        "scores, labels, threshold, expected",
        [
            ([0.9, 0.4, 0.6], [True, True, False], 0.5, (1, 0, 1, 1)),
            ([0.5, 0.5], [True, False], 0.5, (1, 0, 1, 0)),  # at the threshold counts as positive
            ([0.1, 0.2], [False, False], 0.5, (0, 2, 0, 0)),
            ([], [], 0.5, (0, 0, 0, 0)),
        ],
    )
    def test_confusion_counts(self, scores, labels, threshold, expected):
        assert vk.rust_confusion_counts_threshold(scores, labels, threshold) == expected

    def test_confusion_counts_match_numpy(self):
        generator = rng(42)
        scores = generator.uniform(0.0, 1.0, 300)
        labels = generator.uniform(0.0, 1.0, 300) < 0.4
        predicted = scores >= 0.35
        expected = tuple(int(x.sum()) for x in (predicted & labels, ~predicted & ~labels, predicted & ~labels,
                                                  ~predicted & labels))
        # numpy booleans are accepted as labels.
        assert vk.rust_confusion_counts_threshold(list(scores), list(labels), 0.35) == expected
