"""The Pade fraction through any number of points in any precision, and the
self-validating continuation of chi0, against rational functions known in
closed form and an independent long-double evaluation of chi0. The fraction
and precisions above 64 bits need the module built with the library's
multiprecision target (MPFR); the continuation of chi0 in double and long
double is there either way."""

import math

import numpy as np
import pytest

import lindhard
from test_model import Oracle

needs_mpfr = pytest.mark.skipif(not lindhard.MULTIPRECISION, reason="built without the multiprecision library")


def sum_of_poles(energies, weights):
    """r(w) = sum_j weights[j] / (w - energies[j]), a rational function of
    degree [m-1/m], which 2m points determine."""

    def r(w):
        w = np.asarray(w, dtype=np.complex128)[..., None]
        return np.sum(np.asarray(weights) / (w - np.asarray(energies)), axis=-1)

    return r


ENERGIES = [-1.3, -0.4, 0.25, 0.9, 2.1]
WEIGHTS = [0.2, -0.7, 0.55, 1.1, -0.3]


@needs_mpfr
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


@needs_mpfr
def test_poles_and_residues_of_a_rational_function():
    r = sum_of_poles(ENERGIES, WEIGHTS)
    z = 1j * (0.3 + 0.45 * np.arange(10))
    fraction = lindhard.pade(z, r(z), precision=256)
    poles = fraction.poles()
    assert poles.dtype == np.complex128 and poles.shape == (5,)
    assert np.max(np.abs(poles - np.array(ENERGIES))) <= 1e-9
    # The data are doubles: the residues carry what they allow.
    assert np.max(np.abs(fraction.residues() - np.array(WEIGHTS))) <= 1e-8


@needs_mpfr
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


@needs_mpfr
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


@needs_mpfr
def test_call_broadcasts_and_returns_new_arrays():
    z = 1j * np.arange(1, 5)
    fraction = lindhard.pade(z, 1 / (z - 0.5))
    w = np.array([[0.1 + 1j, 0.2 + 1j], [0.3 + 1j, 2j]])
    assert fraction(w).shape == (2, 2)
    assert isinstance(fraction(0.3 + 1j), complex)
    points = fraction.points
    points[0] = 99
    assert fraction.points[0] == 1j


@needs_mpfr
def test_causality_check():
    r = sum_of_poles([-1.0, 1.0], [1.0, -1.0])  # r_j E_j <= 0: causal in this library's sign
    z = 1j * (0.5 + np.arange(4))
    w = np.linspace(-2, 2, 9) + 0.1j
    assert lindhard.pade(z, r(z), 128).causality_violations(w).size == 0
    wrong = lindhard.pade(z, -r(z), 128).causality_violations(w)
    assert set(wrong) == {i for i, x in enumerate(w.real) if x != 0}


@needs_mpfr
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


# A 4 x 4 band with t', an offset, mu and beta away from 1, at q = (pi, pi):
# four distinct excitation energies, so chi0 is a [3/4] rational function that
# 8 points determine. What is left is what the type loses on points along one
# line (measured 2.7e-10 in double, 8.2e-14 in long double); the bounds leave
# a factor of ~30. These run in every build.
@pytest.mark.parametrize("precision, bound", [(53, 1e-8), (64, 3e-12)])
def test_continued_chi0_in_the_builtin_types(precision, bound):
    model = lindhard.Model(lattice_size=4, beta=2.5, next_hopping=-0.3, energy_offset=0.2, chemical_potential=-0.1)
    w = np.linspace(-6, 6, 25) + 0.1j
    continued, details = model.continued_chi0(np.pi, np.pi, w, n_points=8, precision=precision, full_output=True)
    exact = np.array([complex(Oracle(model).chi0(np.pi, np.pi, x)) for x in w])
    assert np.max(np.abs(continued - exact)) <= bound
    assert np.max(np.abs(details["exact"] - exact)) <= 1e-14
    assert details["precision"] == precision
    assert details["causality_violations"].size == 0
    # Six points cannot hold four poles.
    assert model.continued_chi0(np.pi, np.pi, w, n_points=6, precision=precision, full_output=True)[1][
        "max_error"
    ] > 0.1


def test_causality_is_checked_in_double():
    # 32 points in double on the half-filled 8 x 8 at beta = 10: O(1) off, and
    # it shows without the reference.
    model = lindhard.Model(beta=10.0, energy_offset=0.0)
    w = np.linspace(-8, 8, 41) + 0.05j
    continued, details = model.continued_chi0(np.pi, np.pi, w, n_points=32, precision=53, full_output=True)
    wrong = details["causality_violations"]
    assert wrong.size > 0 and details["max_error"] > 0.1
    assert np.all(w.real[wrong] * continued.imag[wrong] < 0)


def test_more_than_64_bits_needs_mpfr():
    model = lindhard.Model(lattice_size=4)
    if lindhard.MULTIPRECISION:
        assert model.continued_chi0(np.pi, 0, 0.5 + 0.1j, n_points=4, precision=65, full_output=True)[1][
            "precision"
        ] == 65
    else:
        with pytest.raises(ValueError) as caught:
            model.continued_chi0(np.pi, 0, 0.5 + 0.1j, n_points=4, precision=128)
        assert "128" in str(caught.value) and "MPFR" in str(caught.value)
        assert "-DLINDHARD_MULTIPRECISION=ON" in str(caught.value)


def test_pade_is_there_in_every_build():
    # 53 and 64 bits are built in; more bits need MPFR, and without it the
    # refusal names it and says how to build with it.
    z = 1j * np.arange(1, 5)
    u = 1 / (z - 0.6)
    for bits in (53, 64):
        assert abs(lindhard.pade(z, u, precision=bits)(0.3 + 0.1j) - 1 / (0.3 + 0.1j - 0.6)) < 1e-12
    if lindhard.MULTIPRECISION:
        assert lindhard.pade(z, u, precision=65).precision == 65
    else:
        with pytest.raises(ValueError) as caught:
            lindhard.pade(z, u, precision=65)
        message = str(caught.value)
        assert "65" in message and "MPFR" in message and "-DLINDHARD_MULTIPRECISION=ON" in message


ERRORS = {
    "z 2-D": (lambda: lindhard.pade(np.ones((2, 2)), np.ones((2, 2))), ValueError, ["z", "(2, 2)"]),
    "no points": (lambda: lindhard.pade([], []), ValueError, ["at least one point", "got 0"]),
    "lengths differ": (lambda: lindhard.pade([1j, 2j], [1.0]), ValueError, ["2 points", "1 values"]),
    "z not finite": (lambda: lindhard.pade([1j, complex(math.inf, 0)], [1, 2]), ValueError, ["point 1 = (inf, 0)"]),
    "u nan": (lambda: lindhard.pade([1j, 2j], [1, math.nan]), ValueError, ["value 1 = (nan, 0)"]),
    "coincident points": (lambda: lindhard.pade([1j, 2j, 1j], [1, 2, 3]), ValueError, ["0", "2", "coincide"]),
    "precision 52": (lambda: lindhard.pade([1j], [1], precision=52), ValueError, ["precision", "52"]),
    "precision 5000": (lambda: lindhard.pade([1j], [1], precision=5000), ValueError, ["precision", "5000"]),
    "precision 128.0": (lambda: lindhard.pade([1j], [1], precision=128.0), TypeError, ["precision", "128.0"]),
    "z strings": (lambda: lindhard.pade(["1j"], [1]), TypeError, ["z", "<U2"]),
    "w strings": (lambda: lindhard.pade([1j], [1])("w"), TypeError, ["w", "<U1"]),
    "tolerance -1": (
        lambda: lindhard.pade([1j], [1]).causality_violations([1 + 1j], tolerance=-1),
        ValueError,
        ["tolerance = -1 "],
    ),
    # Quoted exactly, not as the -0.000000 of six fixed digits.
    "tolerance -1e-300": (
        lambda: lindhard.pade([1j], [1]).causality_violations([1 + 1j], tolerance=-1e-300),
        ValueError,
        ["tolerance = -1e-300 "],
    ),
    # In 53 bits, which every build has (the default, 256, needs MPFR).
    "n_points 0": (
        lambda: lindhard.Model().continued_chi0(0, 0, 1j, n_points=0, precision=53),
        ValueError,
        ["n_points", "0"],
    ),
    "n_points 5000": (
        lambda: lindhard.Model().continued_chi0(0, 0, 1j, n_points=5000, precision=53),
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


# Every refusal is there in every build, with MPFR or without.
@pytest.mark.parametrize("name", list(ERRORS))
def test_refusal(name, capfd):
    call, exception, parts = ERRORS[name]
    with pytest.raises(exception) as caught:
        call()
    for part in parts:
        assert part in str(caught.value), f"{part!r} not in {str(caught.value)!r}"
    out, err = capfd.readouterr()
    assert out == "" and err == ""


@needs_mpfr
def test_breakdown_is_a_value_error_naming_the_level():
    # u0 = u1 with z distinct: g_1(z_1) = 0 / ... = 0 = a_1 while g_1(z_2) is not.
    with pytest.raises(lindhard.PadeBreakdown) as caught:
        lindhard.pade([1j, 2j, 3j], [1.0, 1.0, 2.0])
    assert isinstance(caught.value, ValueError)
    assert "level 1" in str(caught.value)
