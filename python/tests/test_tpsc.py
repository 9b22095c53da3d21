"""Model.tpsc: the vertices against numpy's chi0 on the zone (an independent
sum over k), the sum rules and the trace identity, and the refusals."""

import numpy as np
import pytest

import lindhard


def numpy_chi0(model, mu, m):
    """(1/N) sum_k [f(eps(k+q)) - f(eps(k))] / (i nu_m - eps(k+q) + eps(k)), per spin."""
    L, beta = model.lattice_size, model.beta
    k = 2 * np.pi * np.arange(L) / L
    e = -2.0 * (np.cos(k)[:, None] + np.cos(k)[None, :]) - mu
    f = 1.0 / (np.exp(beta * e) + 1.0)
    z = 2j * np.pi * m / beta
    out = np.empty((L, L), complex)
    for i in range(L):
        for j in range(L):
            eq = np.roll(np.roll(e, -i, 0), -j, 1)
            fq = np.roll(np.roll(f, -i, 0), -j, 1)
            d = eq - e
            num = fq - f
            if m == 0:
                same = np.abs(d) < 1e-12
                terms = np.where(same, beta * f * (1 - f), num / np.where(same, 1.0, z - d))
            else:
                terms = num / (z - d)
            out[i, j] = terms.mean()
    return out


def test_vertices_sum_rules_and_trace():
    model = lindhard.Model(lattice_size=12, beta=3.3, hubbard_u=2.4, energy_offset=0.0)
    t = model.tpsc(density=0.87)
    n, u = 0.87, 2.4
    assert abs(t.double_occupancy - t.spin_vertex * n * n / (4 * u)) < 1e-15
    assert max(abs(r) for r in t.sum_rule_residuals) < 1e-10
    assert abs(t.trace_sigma_g1 - (u * t.double_occupancy - u * n * n / 4)) < 1e-10
    for m in (0, 3):
        chi0 = numpy_chi0(model, t.chemical_potential, m)
        np.testing.assert_allclose(t.chi_spin(m), 2 * chi0 / (1 - t.spin_vertex * chi0), rtol=1e-10, atol=1e-13)
        np.testing.assert_allclose(t.chi_charge(m), 2 * chi0 / (1 + t.charge_vertex * chi0), rtol=1e-10, atol=1e-13)
    assert t.self_energy(0).shape == (12, 12)


@pytest.mark.parametrize("changes, density, field", [({"hubbard_u": 0.0}, 0.9, "hubbard_u"),
                                                     ({}, 2.0, "density"), ({}, 0.0, "density")])
def test_refusals_name_the_field(changes, density, field):
    model = lindhard.Model(lattice_size=6, beta=2.0, energy_offset=0.0).replace(**changes)
    with pytest.raises(ValueError, match=field):
        model.tpsc(density=density)
