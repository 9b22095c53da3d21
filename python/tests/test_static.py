"""The static response (z = 0) through every path: scalars, arrays and the
grid must all put the Fermi-surface term -f'(e) = beta f (1 - f) in for pairs
degenerate at z = 0 when asked to (degenerate="limit"). At q = 0 every pair is
degenerate, so chi0(0, 0) is exactly that sum, computed here in long double
by numpy; a path that ignored the policy would give 0."""

import warnings

import numpy as np
import pytest

import lindhard
from support import same_bits

LD = np.longdouble


def fermi_surface_sum(model):
    k = 2 * LD(np.pi) * np.arange(model.lattice_size, dtype=LD) / model.lattice_size
    cx, cy = np.meshgrid(np.cos(k), np.cos(k), indexing="ij")
    e = (2 * LD(model.hopping) * (cx + cy) + 4 * LD(model.next_hopping) * cx * cy + LD(model.energy_offset)
         - LD(model.chemical_potential))
    f = 1 / (np.exp(LD(model.beta) * e) + 1)
    return float(np.mean(LD(model.beta) * f * (1 - f)))


@pytest.mark.parametrize("size, beta, mu, t2", [(12, 5.3, -0.4, -0.2), (10, 0.37, 0.3, 0.15)])
def test_limit_reaches_every_path(size, beta, mu, t2):
    m = lindhard.Model(lattice_size=size, beta=beta, energy_offset=0.0, chemical_potential=mu, next_hopping=t2)
    expected = fermi_surface_sum(m)
    zeros = np.zeros(5)
    scalar = m.chi0(0.0, 0.0, 0.0, degenerate="limit")
    arrays = m.chi0(zeros, zeros, 0.0, degenerate="limit")
    grid = m.chi0_grid([0.0], degenerate="limit")
    assert expected > 1e-3
    assert abs(scalar - expected) <= 1e-13 * expected
    assert arrays.shape == (5,)
    np.testing.assert_array_equal(arrays, np.full(5, scalar))
    assert abs(grid[0, 0, 0] - expected) <= 1e-13 * expected
    # And the spin response built on it, element by element.
    spin = m.chi_spin(zeros, zeros, 0.0, degenerate="limit")
    np.testing.assert_allclose(spin.real, expected / (1 - m.hubbard_u * expected), rtol=1e-12)
    # Dropping the degenerate terms is still there by name, and is zero here.
    assert m.chi0(zeros, zeros, 0.0, degenerate="drop").tolist() == [0j] * 5


def static_chi0(model, qx, qy, degenerate):
    """chi0(q, 0) in long double; a pair whose energies agree to rounding is
    -f'(e) under "limit" and left out under "drop"."""
    k = 2 * LD(np.pi) * np.arange(model.lattice_size, dtype=LD) / model.lattice_size
    kx, ky = np.meshgrid(k, k, indexing="ij")

    def band(x, y):
        cx, cy = np.cos(x), np.cos(y)
        return (2 * LD(model.hopping) * (cx + cy) + 4 * LD(model.next_hopping) * cx * cy + LD(model.energy_offset)
                - LD(model.chemical_potential))

    e, e_q = band(kx, ky), band(kx + LD(qx), ky + LD(qy))
    f, f_q = (1 / (np.exp(LD(model.beta) * x) + 1) for x in (e, e_q))
    degenerate_pair = np.abs(e_q - e) <= 1e-12
    gap = np.where(degenerate_pair, 1, e - e_q)
    terms = np.where(degenerate_pair, LD(model.beta) * f * (1 - f) if degenerate == "limit" else 0, (f_q - f) / gap)
    return float(np.mean(terms))


HALF_FILLING = lindhard.Model(lattice_size=32, beta=5.0, hubbard_u=2.0, energy_offset=0.0)


def test_the_default_is_the_physical_static_response():
    # At half filling eps(k + (pi, pi)) = -eps(k): every k on the Fermi surface
    # is a degenerate pair at Q = (pi, pi), and their -f' puts U chi0(Q) past 1.
    m, pi = HALF_FILLING, np.pi
    with pytest.warns(RuntimeWarning, match=r"spin response is past its instability \(1 - U chi0 <= 0\) at 1 of 1"):
        default = m.chi_spin(pi, pi, 0.0)
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # short of the instability: no warning
        drop = m.chi_spin(pi, pi, 0.0, degenerate="drop")
    chi0 = static_chi0(m, pi, pi, "limit")
    expected = chi0 / (1 - m.hubbard_u * chi0)
    # 1 - U chi0 is about -1/80 here and amplifies chi0's rounding as much.
    assert abs(default - expected) <= 1e-11 * abs(expected)
    assert round(expected, 1) == -40.3
    # "drop" skips the pairs whose energies round to the same double and keeps
    # the others, each near -f' as a difference quotient: a value set by
    # rounding, which no long-double sum reproduces, and on the stable side.
    assert round(drop.real, 1) == 61.2


@pytest.mark.parametrize("method", ["chi0", "chi_spin", "chi_charge"])
def test_every_path_defaults_to_the_limit(method):
    m = HALF_FILLING.replace(lattice_size=12, beta=3.7, hubbard_u=0.8)
    q = lindhard.grid_momenta(12)
    qx, qy = np.meshgrid(q, q, indexing="ij")
    pointwise, grid = getattr(m, method), getattr(m, method + "_grid")
    default = pointwise(qx, qy, 0.0)
    assert same_bits(default, pointwise(qx, qy, 0.0, degenerate="limit"))
    assert same_bits(pointwise(np.pi, np.pi, 0.0), pointwise(np.pi, np.pi, 0.0, degenerate="limit"))
    assert same_bits(grid([0.0, 1.3j]), grid([0.0, 1.3j], degenerate="limit"))
    assert not np.allclose(default, pointwise(qx, qy, 0.0, degenerate="drop"))


@pytest.mark.parametrize(
    "method, hubbard_u, criterion",
    [("chi_spin", 2.0, "1 - U chi0 <= 0"), ("chi_charge", -2.0, "1 + U chi0 <= 0"),
     ("chi_spin", -2.0, None), ("chi_charge", 2.0, None), ("chi0", 2.0, None)],
)
def test_a_static_response_past_the_instability_warns(method, hubbard_u, criterion):
    m = HALF_FILLING.replace(lattice_size=16, hubbard_u=hubbard_u)
    q = lindhard.grid_momenta(16)
    sign = -1 if method == "chi_spin" else 1
    chi0 = np.array([[static_chi0(m, x, y, "limit") for y in q] for x in q])
    margin = 1 + sign * hubbard_u * chi0
    assert np.min(np.abs(margin)) > 1e-6  # no q so close to the edge that rounding decides
    past = int(np.count_nonzero(margin <= 0))
    grid = getattr(m, method + "_grid")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        grid([1.3j, 0.0, 0.0])
        grid(2.1j)  # not static: never a warning
        getattr(m, method)(q[:, None], q[None, :], 0.0)
    messages = [str(w.message) for w in caught if issubclass(w.category, RuntimeWarning)]
    if criterion is None:
        assert messages == []
    else:
        assert past > 0
        assert len(messages) == 2
        assert f"({criterion}) at {2 * past} of {2 * 16 * 16} static values" in messages[0]
        assert f"({criterion}) at {past} of {16 * 16} static values" in messages[1]
        assert all(w.filename == __file__ for w in caught)  # reported where it was called
