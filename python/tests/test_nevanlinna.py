"""Nevanlinna-Pick interpolation with its Weyl disk, against closed forms
computed here with numpy: a two-pole response handed over in double, the free
lattice Green's function, and the lattice chi0 through Model.continued_chi0."""

import numpy as np
import pytest

import lindhard

pytestmark = pytest.mark.skipif(not lindhard.MULTIPRECISION, reason="built without the multiprecision library")


def two_pole(z):
    """chi(z) = sum_j a_j 2 E_j / (z^2 - E_j^2), a_j < 0: this library's sign."""
    z = np.asarray(z, dtype=np.complex128)
    return -0.37 * 2 * 0.83 / (z * z - 0.83**2) - 0.61 * 2 * 2.41 / (z * z - 2.41**2)


def matsubara(beta, count, statistics):
    n = np.arange(count)
    return 1j * (2 * n * np.pi / beta if statistics == "boson" else (2 * n + 1) * np.pi / beta)


@pytest.mark.parametrize("bits", [53, 128, 256])
def test_two_pole_boson_in_double_lies_in_its_disk(bits):
    z = matsubara(7.3, 24, "boson")
    f = lindhard.nevanlinna(z, two_pole(z), statistics="boson", precision_bits=bits)
    w = np.linspace(-4, 4, 161) + 0.03j
    centre, radius = f.disk(w)
    assert np.all(np.abs(two_pole(w) - centre) <= radius)
    # F = (chi - chi(0)) / w of the interpolant is Nevanlinna.
    F = (f(w) - two_pole(0)) / w
    assert np.all(F.imag >= -1e-12 * np.abs(F))
    # Double data fix a two-pole function well away from its poles.
    assert f.radius(1.6 + 0.05j) < 1e-3
    assert f.levels <= len(f) - 1


def test_free_lattice_green_function_from_matsubara_data():
    l, beta, mu = 6, 8.2, 0.35
    k = 2 * np.pi * np.arange(l) / l
    e = (-2 * (np.cos(k)[:, None] + np.cos(k)[None, :]) - mu).ravel()

    def g(z):
        z = np.asarray(z, dtype=np.complex128)
        return np.mean(1 / (z[..., None] - e), axis=-1)

    z = matsubara(beta, 30, "fermion")
    f = lindhard.nevanlinna(z, g(z), statistics="fermion")
    for eta in (0.01, 0.05, 0.2):
        w = np.linspace(-5, 5, 101) + 1j * eta
        assert np.all(np.abs(g(w) - f.centre(w)) <= f.radius(w) + 1e-15)
        assert np.all(f(w).imag <= 0)


def test_call_broadcasts_over_any_shape():
    z = matsubara(5.0, 10, "boson")
    f = lindhard.nevanlinna(z, two_pole(z))
    w = np.linspace(-2, 2, 6).reshape(2, 3) + 0.1j
    assert f(w).shape == (2, 3) and f.radius(w).shape == (2, 3) and f.radius(w).dtype == np.float64
    assert np.ndim(f(0.5 + 0.1j)) == 0 and isinstance(f.radius(0.5 + 0.1j), float)
    np.testing.assert_array_equal(f(w).ravel(), f(w.ravel()))
    assert f(0) == pytest.approx(two_pole(0))  # chi(0) itself


def test_non_causal_data_are_refused_naming_the_point():
    z = matsubara(5.3, 8, "fermion")
    g = 1 / (z - 0.4) + 0.5 / (z + 1.3)
    g[3] = np.conj(g[3])
    with pytest.raises(ValueError, match=r"point 3 "):
        lindhard.nevanlinna(z, g, statistics="fermion")
    zb = matsubara(4.0, 6, "boson")
    chi = two_pole(zb)
    chi[2] = 1.5 * chi[0]
    with pytest.raises(ValueError, match="Pick matrix"):
        lindhard.nevanlinna(zb, chi)


@pytest.mark.parametrize(
    "kwargs, error",
    [
        ({"statistics": "bosons"}, ValueError),
        ({"statistics": 1}, TypeError),
        ({"precision_bits": 52}, ValueError),
        ({"errors": [1e-16]}, ValueError),
    ],
)
def test_refuses_bad_arguments(kwargs, error):
    z = matsubara(5.0, 6, "boson")
    with pytest.raises(error):
        lindhard.nevanlinna(z, two_pole(z), **kwargs)


def test_below_the_real_axis_is_refused():
    z = matsubara(5.0, 6, "boson")
    f = lindhard.nevanlinna(z, two_pole(z))
    with pytest.raises(ValueError, match="real axis"):
        f(0.3 - 0.1j)


@pytest.mark.parametrize("bits", [53, 256])
def test_model_continued_chi0_reports_the_disk(bits):
    model = lindhard.Model(lattice_size=8, beta=10.0, energy_offset=0.0)
    w = np.linspace(-6, 6, 121) + 0.05j
    value, details = model.continued_chi0(np.pi, np.pi, w, n_points=32, precision=bits, full_output=True,
                                          method="nevanlinna")
    assert value.shape == w.shape and details["radius"].shape == w.shape
    exact = details["exact"]
    assert np.all(np.abs(exact - details["centre"]) <= details["radius"] + 1e-13)
    assert len(details["outside_disk"]) == 0
    assert details["max_radius"] == pytest.approx(details["radius"].max())
    if bits == 256:  # 32 points fix the 24 poles of F at this precision
        assert details["max_radius"] < 1e-12 and details["max_error"] < 1e-12
    with pytest.raises(ValueError, match="method"):
        model.continued_chi0(np.pi, np.pi, w, method="maxent")
