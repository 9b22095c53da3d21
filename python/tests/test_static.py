"""The static response (z = 0) through every path: scalars, arrays and the
grid must all put the Fermi-surface term -f'(e) = beta f (1 - f) in for pairs
degenerate at z = 0 when asked to (degenerate="limit"). At q = 0 every pair is
degenerate, so chi0(0, 0) is exactly that sum, computed here in long double
by numpy; a path that ignored the policy would give 0."""

import numpy as np
import pytest

import lindhard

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
