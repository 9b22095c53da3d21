"""Model.bubble against chi0 summed directly with numpy over the zone, its
shapes, its certificate and its refusals."""

import numpy as np
import pytest

import lindhard


def direct_chi0(energies, mu, beta, q, m):
    """(1/N) sum_k [f(e_k+q) - f(e_k)] / (i nu_m - e_k+q + e_k), the limit
    beta f (1 - f) for degenerate pairs at m = 0, written with numpy alone."""
    xi = energies - mu
    shifted = np.roll(xi, shift=tuple(-np.asarray(q)), axis=tuple(range(xi.ndim)))
    f = 0.5 * (1 - np.tanh(0.5 * beta * xi))
    g = 0.5 * (1 - np.tanh(0.5 * beta * shifted))
    nu = 2 * np.pi * m / beta
    d = shifted - xi
    if m == 0:
        same = np.abs(d) < 1e-12
        terms = np.where(same, beta * f * (1 - f), (g - f) / np.where(same, 1.0, -d))
        return terms.mean()
    return ((g - f) / (1j * nu - d)).mean()


def test_matsubara_values_shapes_and_certificate_on_the_square_lattice():
    model = lindhard.Model(lattice_size=24, beta=7.9, next_hopping=0.2, chemical_potential=2.7)
    bubble = model.bubble(epsilon=1e-12, threads=2)
    i, j = np.meshgrid(np.arange(24), np.arange(24), indexing="ij")
    k = 2 * np.pi / 24
    energies = -2 * (np.cos(i * k) + np.cos(j * k)) + 4 * 0.2 * np.cos(i * k) * np.cos(j * k) + 3.0
    n = np.array([0, 1, -3, 40])
    values = bubble.matsubara(n)
    assert values.shape == (4, 24, 24) and values.dtype == np.complex128
    assert bubble.matsubara(2).shape == (24, 24)
    for a, m in enumerate(n):
        for q in [(0, 0), (5, 17), (12, 12)]:
            assert abs(values[a][q] - direct_chi0(energies, 2.7, 7.9, q, m)) < 1e-10
    assert bubble.rank == len(bubble.frequencies) == len(bubble.times)
    assert np.all((bubble.times > 0) & (bubble.times < 7.9))
    c = bubble.certificate
    for key in ("epsilon", "bound", "samples", "max_deviation", "max_abs"):
        assert key in c
    assert c["epsilon"] == 1e-12 and c["samples"] == 256 and c["passed"]
    assert c["max_deviation"] <= 10 * c["epsilon"] * c["max_abs"]
    u = model.hubbard_u
    chi = bubble.matsubara([0, 2])
    np.testing.assert_allclose(bubble.chi_spin([0, 2]), chi / (1 - u * chi), rtol=1e-14)
    np.testing.assert_allclose(bubble.chi_charge([0, 2]), chi / (1 + u * chi), rtol=1e-14)
    assert bubble.tau([0.0, 7.9]).shape == (2, 24, 24)
    np.testing.assert_allclose(bubble.equal_time(), bubble.tau(0.0))


def test_band_table_in_three_dimensions():
    i, j, l = np.meshgrid(np.arange(6), np.arange(5), np.arange(4), indexing="ij")
    band = -2 * (np.cos(2 * np.pi * i / 6) + np.cos(2 * np.pi * j / 5) + np.cos(2 * np.pi * l / 4))
    model = lindhard.Model(band=band, beta=4.3, hubbard_u=1.1, chemical_potential=0.3)
    values = model.bubble(epsilon=1e-10).matsubara([0, 7])
    assert values.shape == (2, 6, 5, 4)
    for a, m in enumerate((0, 7)):
        assert abs(values[a][1, 2, 3] - direct_chi0(band, 0.3, 4.3, (1, 2, 3), m)) < 1e-8


def test_refusals():
    model = lindhard.Model(lattice_size=8, beta=2.0)
    with pytest.raises(ValueError):
        model.bubble(epsilon=0.0)
    with pytest.raises(ValueError):
        model.bubble(threads=-1)
    with pytest.raises(ValueError):
        model.bubble(comm=object())
    bubble = model.bubble()
    with pytest.raises(TypeError):
        bubble.matsubara(1.5)
    with pytest.raises(ValueError):
        bubble.tau(-1.0)
