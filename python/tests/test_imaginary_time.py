"""tau_to_freq, freq_to_tau and matsubara_frequencies against numpy: closed
forms of sums of poles, written out here; the plain sums the transforms reduce
to with zero moments, summed directly; round trips; broadcasting of the
moments over the leading axes; and the errors at the boundary. beta != 1
throughout, so a misplaced factor of beta shows."""

import numpy as np
import pytest

import lindhard

BETAS = [0.37, 10.0, 100.0]

# (statistics, [(weight, energy), ...]): sum_k a_k / (i w - e_k).
FUNCTIONS = {
    "free level": ("fermion", [(1.0, 0.85)]),
    "two poles": ("fermion", [(0.6, -1.7), (0.4, 2.3)]),
    "bosonic poles": ("boson", [(0.7, 1.3), (-0.45, -0.6)]),
    "chi0-like": ("boson", [(0.35, 0.9), (-0.35, -0.9), (0.2, 2.1), (-0.2, -2.1)]),
}


def frequencies(statistics, beta, n):
    m = np.arange(n) - n // 2
    return (2 * m + (statistics == "fermion")) * np.pi / beta


def exact_tau(statistics, poles, beta, n):
    """-a e^{-e tau} (1 -+ n(e)), with no exponential overflowing."""
    tau = np.arange(n) * beta / n
    g = np.zeros(n)
    for a, e in poles:
        if statistics == "fermion":
            g += -a * np.exp(-e * tau) / (1 + np.exp(-beta * e)) if e >= 0 else -a * np.exp(e * (beta - tau)) / (1 + np.exp(beta * e))
        else:
            g += a * np.exp(-e * tau) / np.expm1(-beta * e) if e > 0 else -a * np.exp(e * (beta - tau)) / np.expm1(beta * e)
    return g.astype(complex)


def exact_freq(statistics, poles, beta, n):
    w = frequencies(statistics, beta, n)
    return sum(a / (1j * w - e) for a, e in poles)


def moments(poles, upto=3):
    return np.array([sum(a * e**p for a, e in poles) for p in range(upto)], dtype=complex)


@pytest.mark.parametrize("beta", BETAS)
@pytest.mark.parametrize("name", FUNCTIONS)
@pytest.mark.parametrize("given", [True, False], ids=["given", "fitted"])
def test_sums_of_poles_match_their_closed_forms(name, beta, given):
    statistics, poles = FUNCTIONS[name]
    n = 1024
    c4 = abs(sum(a * e**3 for a, e in poles))
    m = moments(poles) if given else None
    margin = 2 if given else 4
    freq = lindhard.tau_to_freq(exact_tau(statistics, poles, beta, n), beta, statistics, m)
    # The leading errors: aliases, c4 (beta/(pi N))^4; the lost tail, c4 beta^3/(3 pi^4 N^3).
    assert np.max(np.abs(freq - exact_freq(statistics, poles, beta, n))) <= margin * c4 * (beta / (np.pi * n)) ** 4 + 1e-13
    tau = lindhard.freq_to_tau(exact_freq(statistics, poles, beta, n), beta, statistics, m)
    bound = margin * c4 * beta**3 / (3 * np.pi**4 * n**3) + 1e-13
    assert np.max(np.abs(tau - exact_tau(statistics, poles, beta, n))) <= bound


def test_free_level_at_beta_ten_on_1024_times_is_within_1e8_and_the_plain_sum_is_not():
    statistics, poles = FUNCTIONS["free level"]
    beta, n = 10.0, 1024
    g = exact_tau(statistics, poles, beta, n)
    exact = exact_freq(statistics, poles, beta, n)
    assert np.max(np.abs(lindhard.tau_to_freq(g, beta) - exact)) <= 1e-8
    assert np.max(np.abs(lindhard.tau_to_freq(g, beta, moments=[1, 0.85, 0.85**2]) - exact)) <= 1e-8
    assert np.max(np.abs(lindhard.tau_to_freq(g, beta, moments=[0, 0, 0]) - exact)) > 1e-3


@pytest.mark.parametrize("statistics", ["fermion", "boson"])
@pytest.mark.parametrize("n", [8, 64])
def test_zero_moments_give_the_plain_sums_summed_directly(rng, statistics, n):
    beta = 5.3
    g = rng.uniform(-1, 1, (3, n)) + 1j * rng.uniform(-1, 1, (3, n))
    tau = np.arange(n) * beta / n
    w = frequencies(statistics, beta, n)
    kernel = np.exp(1j * np.outer(w, tau))
    zeros = np.zeros(3)
    expected_freq = (beta / n) * g @ kernel.T
    assert np.max(np.abs(lindhard.tau_to_freq(g, beta, statistics, zeros) - expected_freq)) <= 1e-14 * beta
    expected_tau = g @ np.conj(kernel) / beta
    assert np.max(np.abs(lindhard.freq_to_tau(g, beta, statistics, zeros) - expected_tau)) <= 1e-14 * n / beta


@pytest.mark.parametrize("statistics", ["fermion", "boson"])
@pytest.mark.parametrize("beta", BETAS)
def test_round_trips_with_the_same_moments_return_the_input(rng, statistics, beta):
    n = 128
    g = rng.uniform(-1, 1, (2, 3, n)) + 1j * rng.uniform(-1, 1, (2, 3, n))
    m = rng.uniform(-1, 1, (3, 3)) + 1j * rng.uniform(-1, 1, (3, 3))  # broadcast over the first axis
    model_scale = 1 + beta + beta**2
    back = lindhard.freq_to_tau(lindhard.tau_to_freq(g, beta, statistics, m), beta, statistics, m)
    assert np.max(np.abs(back - g)) <= 1e-13 * model_scale
    again = lindhard.tau_to_freq(lindhard.freq_to_tau(g, beta, statistics, m), beta, statistics, m)
    assert np.max(np.abs(again - g)) <= 1e-13 * model_scale * (1 + beta)


def test_moments_broadcast_over_the_leading_shape_row_by_row(rng):
    beta, n = 2.9, 32
    g = rng.uniform(-1, 1, (4, 2, n)) + 1j * rng.uniform(-1, 1, (4, 2, n))
    per_column = rng.uniform(-1, 1, (2, 3)) + 1j * rng.uniform(-1, 1, (2, 3))
    result = lindhard.tau_to_freq(g, beta, "fermion", per_column)
    for i in range(4):
        for k in range(2):
            row = lindhard.tau_to_freq(g[i, k], beta, "fermion", per_column[k])
            assert np.array_equal(result[i, k], row)  # the same computation, hence the same bits
    fitted = lindhard.freq_to_tau(g, beta, "boson")
    assert np.array_equal(fitted[3, 1], lindhard.freq_to_tau(g[3, 1], beta, "boson"))
    assert result.shape == g.shape and result.dtype == np.complex128


def test_arguments_are_left_unchanged_and_real_input_is_accepted():
    statistics, poles = FUNCTIONS["free level"]
    g = exact_tau(statistics, poles, 10.0, 64).real.copy()
    before = g.copy()
    out = lindhard.tau_to_freq(g, 10.0)
    assert np.array_equal(g, before) and out.dtype == np.complex128


@pytest.mark.parametrize("statistics", ["fermion", "boson"])
def test_matsubara_frequencies_are_the_window_in_order(statistics):
    beta = 0.37
    for count in [0, 1, 8, 1024]:
        w = lindhard.matsubara_frequencies(beta, count, statistics)
        assert w.dtype == np.float64 and w.shape == (count,)
        assert np.allclose(w, frequencies(statistics, beta, count), rtol=4e-16, atol=0)
    w = lindhard.matsubara_frequencies(beta, 16, statistics)
    if statistics == "fermion":
        assert np.array_equal(w[::-1], -w)
    else:
        assert w[8] == 0.0


@pytest.mark.parametrize(
    "call, error, words",
    [
        (lambda: lindhard.tau_to_freq(np.ones(16), 0.0), ValueError, "beta = 0"),
        (lambda: lindhard.freq_to_tau(np.ones(16), float("nan")), ValueError, "beta = nan"),
        (lambda: lindhard.tau_to_freq(np.ones(12), 1.5), ValueError, "length 12"),
        (lambda: lindhard.tau_to_freq(np.ones((2, 4)), 1.5), ValueError, "length 4"),
        (lambda: lindhard.tau_to_freq(np.ones(16), 1.5, "bozon"), ValueError, "'bozon'"),
        (lambda: lindhard.tau_to_freq(np.ones(16), 1.5, 1), TypeError, "statistics"),
        (lambda: lindhard.tau_to_freq(np.ones(16), "1.5"), TypeError, "beta"),
        (lambda: lindhard.tau_to_freq(np.ones(16), 1.5, moments=[1, 2]), ValueError, "(..., 3)"),
        (lambda: lindhard.tau_to_freq(np.ones((3, 16)), 1.5, moments=np.ones((2, 3))), ValueError, "broadcast"),
        (lambda: lindhard.freq_to_tau(np.ones(16), 1.5, moments=[1, np.inf, 0]), ValueError, "c2 of row 0"),
        (lambda: lindhard.tau_to_freq(np.array(1.0), 1.5), ValueError, "at least one axis"),
        (lambda: lindhard.tau_to_freq(np.array(["a"] * 16), 1.5), TypeError, "dtype"),
        (lambda: lindhard.matsubara_frequencies(1.5, -1), ValueError, "count = -1"),
        (lambda: lindhard.matsubara_frequencies(-1.5, 4), ValueError, "beta = -1.5"),
    ],
)
def test_bad_arguments_raise_with_the_library_message(call, error, words):
    with pytest.raises(error, match=None) as caught:
        call()
    assert words in str(caught.value)
