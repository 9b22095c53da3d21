"""The Pade fraction through any number of points in any precision, and the
self-validating continuation of chi0, against rational functions known in
closed form and an independent long-double evaluation of chi0. Present when
the module is built with the library's multiprecision target (MPFR)."""

import math

import numpy as np
import pytest

import lindhard

if not hasattr(lindhard, "pade"):
    pytest.skip("built without the multiprecision library", allow_module_level=True)

from test_model import Oracle  # noqa: E402  (after the skip)


def sum_of_poles(energies, weights):
    """r(w) = sum_j weights[j] / (w - energies[j]), a rational function of
    degree [m-1/m], which 2m points determine."""

    def r(w):
        w = np.asarray(w, dtype=np.complex128)[..., None]
        return np.sum(np.asarray(weights) / (w - np.asarray(energies)), axis=-1)

    return r


ENERGIES = [-1.3, -0.4, 0.25, 0.9, 2.1]
WEIGHTS = [0.2, -0.7, 0.55, 1.1, -0.3]


@pytest.mark.parametrize("precision", [53, 64, 128, 256])
def test_fraction_reproduces_its_points_and_a_rational_function(precision):
    r = sum_of_poles(ENERGIES, WEIGHTS)
    z = 1j * (0.3 + 0.45 * np.arange(10))  # 2m points for m = 5 poles
    fraction = lindhard.pade(z, r(z), precision=precision)
    assert len(fraction) == 10 and fraction.precision == precision
    assert np.max(np.abs(fraction(z) - r(z))) <= 1e-12
    w = np.linspace(-3, 3, 41) + 0.05j  # off the points, near the real axis
    # A few digits are lost to the conditioning of points on one line; what is
    # left is that of double data.
    assert np.max(np.abs(fraction(w) - r(w))) <= 1e-6 * np.max(np.abs(r(w)))


def test_poles_and_residues_of_a_rational_function():
    r = sum_of_poles(ENERGIES, WEIGHTS)
    z = 1j * (0.3 + 0.45 * np.arange(10))
    fraction = lindhard.pade(z, r(z), precision=256)
    poles = fraction.poles()
    assert poles.dtype == np.complex128 and poles.shape == (5,)
    assert np.max(np.abs(poles - np.array(ENERGIES))) <= 1e-9
    # The data are doubles: the residues carry what they allow.
    assert np.max(np.abs(fraction.residues() - np.array(WEIGHTS))) <= 1e-8


def test_data_must_carry_the_precision_of_the_fit():
    # Half-filled 8 x 8 at beta = 10, q = (pi, pi), 32 points: chi0 summed and
    # fitted in double is off by O(1) at delta = 0.05; in 128 bits it is exact.
    model = lindhard.Model(beta=10.0, energy_offset=0.0)
    w = np.linspace(-6, 6, 61) + 0.05j
    errors = {}
    for bits in (53, 128):
        try:
            errors[bits] = model.continued_chi0(np.pi, np.pi, w, 32, bits, full_output=True)[1]["max_error"]
        except lindhard.PadeBreakdown:
            errors[bits] = math.inf  # double may also refuse outright
    assert errors[53] > 0.1
    assert errors[128] <= 1e-12


def test_coefficients_text_carries_every_digit():
    z = 1j * np.arange(1, 7)
    u = 1 / (z - 0.7) + 0.5 / (z + 1.9)
    fraction = lindhard.pade(z, u, precision=256)
    text = fraction.coefficients_text
    assert len(text) == len(fraction.coefficients)
    for a, t in zip(fraction.coefficients, text):
        re, im = t.split()
        assert float(re) == a.real and float(im) == a.imag  # rounds to the double coefficient
        assert len(re.replace("-", "").replace(".", "").split("e")[0]) > 60  # ~77 digits at 256 bits


def test_call_broadcasts_and_returns_new_arrays():
    z = 1j * np.arange(1, 5)
    fraction = lindhard.pade(z, 1 / (z - 0.5))
    w = np.array([[0.1 + 1j, 0.2 + 1j], [0.3 + 1j, 2j]])
    assert fraction(w).shape == (2, 2)
    assert isinstance(fraction(0.3 + 1j), complex)
    points = fraction.points
    points[0] = 99
    assert fraction.points[0] == 1j


def test_causality_check():
    r = sum_of_poles([-1.0, 1.0], [1.0, -1.0])  # r_j E_j <= 0: causal in this library's sign
    z = 1j * (0.5 + np.arange(4))
    w = np.linspace(-2, 2, 9) + 0.1j
    assert lindhard.pade(z, r(z), 128).causality_violations(w).size == 0
    wrong = lindhard.pade(z, -r(z), 128).causality_violations(w)
    assert set(wrong) == {i for i, x in enumerate(w.real) if x != 0}


def test_continued_chi0_matches_the_exact_response_with_enough_bits():
    model = lindhard.Model(beta=10.0, energy_offset=0.0)  # half-filled 8 x 8
    w = np.linspace(-6, 6, 121) + 0.05j
    continued, details = model.continued_chi0(np.pi, np.pi, w, n_points=32, precision=128, full_output=True)
    exact = np.array([complex(Oracle(model).chi0(np.pi, np.pi, x)) for x in w])
    # 8 x 8 at (pi, pi) has few distinct excitation energies, far fewer poles
    # than 32 points determine, so the fit is exact to the data's precision.
    assert np.max(np.abs(continued - exact)) <= 1e-10 * np.max(np.abs(exact))
    assert details["max_error"] <= 1e-10 * np.max(np.abs(exact))
    assert np.max(np.abs(details["exact"] - exact)) <= 1e-13 * np.max(np.abs(exact))
    assert details["coefficient_count"] <= 32
    # The default arguments, and a scalar w.
    assert isinstance(model.continued_chi0(np.pi, np.pi, 0.5 + 0.05j), complex)


ERRORS = {
    "z 2-D": (lambda: lindhard.pade(np.ones((2, 2)), np.ones((2, 2))), ValueError, ["z", "(2, 2)"]),
    "no points": (lambda: lindhard.pade([], []), ValueError, ["z", "(0,)"]),
    "lengths differ": (lambda: lindhard.pade([1j, 2j], [1.0]), ValueError, ["2 points", "1 values"]),
    "z not finite": (lambda: lindhard.pade([1j, complex(math.inf, 0)], [1, 2]), ValueError, ["z[1]", "inf"]),
    "u nan": (lambda: lindhard.pade([1j, 2j], [1, math.nan]), ValueError, ["u[1]", "nan"]),
    "coincident points": (lambda: lindhard.pade([1j, 2j, 1j], [1, 2, 3]), ValueError, ["0", "2", "coincide"]),
    "precision 52": (lambda: lindhard.pade([1j], [1], precision=52), ValueError, ["precision", "52"]),
    "precision 5000": (lambda: lindhard.pade([1j], [1], precision=5000), ValueError, ["precision", "5000"]),
    "precision 128.0": (lambda: lindhard.pade([1j], [1], precision=128.0), TypeError, ["precision", "128.0"]),
    "z strings": (lambda: lindhard.pade(["1j"], [1]), TypeError, ["z", "<U2"]),
    "w strings": (lambda: lindhard.pade([1j], [1])("w"), TypeError, ["w", "<U1"]),
    "tolerance -1": (
        lambda: lindhard.pade([1j], [1]).causality_violations([1 + 1j], tolerance=-1),
        ValueError,
        ["tolerance", "-1"],
    ),
    "n_points 0": (lambda: lindhard.Model().continued_chi0(0, 0, 1j, n_points=0), ValueError, ["n_points", "0"]),
    "n_points 5000": (
        lambda: lindhard.Model().continued_chi0(0, 0, 1j, n_points=5000),
        ValueError,
        ["n_points", "5000"],
    ),
    "continuation precision 20": (
        lambda: lindhard.Model().continued_chi0(0, 0, 1j, precision=20),
        ValueError,
        ["precision", "20"],
    ),
    "complex qx": (lambda: lindhard.Model().continued_chi0(1j, 0, 1j), TypeError, ["qx", "1j"]),
    "w not finite": (lambda: lindhard.Model().continued_chi0(0, 0, [math.nan]), ValueError, ["w"]),
    "Pade() directly": (lambda: lindhard.Pade(), TypeError, ["lindhard.pade"]),
}


@pytest.mark.parametrize("name", list(ERRORS))
def test_refusal(name, capfd):
    call, exception, parts = ERRORS[name]
    with pytest.raises(exception) as caught:
        call()
    for part in parts:
        assert part in str(caught.value), f"{part!r} not in {str(caught.value)!r}"
    out, err = capfd.readouterr()
    assert out == "" and err == ""


def test_breakdown_is_a_value_error_naming_the_level():
    # u0 = u1 with z distinct: g_1(z_1) = 0 / ... = 0 = a_1 while g_1(z_2) is not.
    with pytest.raises(lindhard.PadeBreakdown) as caught:
        lindhard.pade([1j, 2j, 3j], [1.0, 1.0, 2.0])
    assert isinstance(caught.value, ValueError)
    assert "level 1" in str(caught.value)
