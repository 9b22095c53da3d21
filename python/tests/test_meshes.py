"""The meshes results live on, against independent constructions, and the
studies as sweeps over arrays, element by element the scalar calls' bits."""

import numpy as np
import pytest

import lindhard
from support import EPS, same_bits

LD = np.longdouble


@pytest.mark.parametrize("size", [1, 6, 12, 1000])
def test_grid_momenta_are_two_pi_i_over_l(size):
    q = lindhard.grid_momenta(size)
    exact = 2 * LD(np.pi) * np.arange(size, dtype=LD) / size
    assert q.dtype == np.float64 and q.shape == (size,)
    assert np.all(np.abs(q - exact) <= 2 * EPS * np.maximum(exact, 1))


def test_grid_momenta_label_the_grid_and_the_instability():
    model = lindhard.Model.at_density(0.37, lattice_size=10, beta=2.9, next_hopping=-0.3)
    q = lindhard.grid_momenta(10)
    qx, qy = np.meshgrid(q, q, indexing="ij")
    z = 2j * np.pi / model.beta
    grid, pointwise = model.chi0_grid(z), model.chi0(qx, qy, z)
    assert np.max(np.abs(grid - pointwise)) <= 1e-13 * np.max(np.abs(pointwise))
    _, (q_star_x, q_star_y) = model.leading_instability()
    assert q_star_x in q.tolist() and q_star_y in q.tolist()  # the very doubles


@pytest.mark.parametrize("n", [1, 3, 16])
def test_high_symmetry_path_walks_gamma_x_m_gamma(n):
    qx, qy, distance = lindhard.high_symmetry_path(n)
    assert qx.shape == qy.shape == distance.shape == (3 * n + 1,)
    corners = np.array([[0, 0], [np.pi, 0], [np.pi, np.pi], [0, 0]])
    np.testing.assert_array_equal(np.stack([qx, qy], axis=1)[::n], corners)
    # Evenly spaced along each segment, and distance is the length walked.
    steps = np.hypot(np.diff(qx), np.diff(qy))
    expected_steps = np.repeat([np.pi / n, np.pi / n, np.sqrt(2) * np.pi / n], n)
    np.testing.assert_allclose(steps, expected_steps, rtol=8 * EPS)
    np.testing.assert_allclose(distance, np.concatenate([[0], np.cumsum(expected_steps)]), rtol=8 * EPS)
    assert distance[-1] == (2 + np.sqrt(2)) * np.pi


@pytest.mark.parametrize("call, bad, error", [
    (lambda: lindhard.grid_momenta(0), ValueError, "lattice_size"),
    (lambda: lindhard.grid_momenta(2.5), TypeError, "lattice_size"),
    (lambda: lindhard.high_symmetry_path(0), ValueError, "points_per_segment"),
])
def test_mesh_arguments_are_checked(call, bad, error):
    with pytest.raises(bad, match=error):
        call()


MODEL = lindhard.Model(lattice_size=10, beta=2.3, hubbard_u=2.4, next_hopping=-0.25, energy_offset=0.0)


def test_leading_instability_sweeps_beta_and_density():
    beta = np.array([[1.7], [3.1], [6.2]])
    density = np.array([0.31, 0.5])
    u_c, (qx, qy) = MODEL.leading_instability(beta=beta, density=density)
    assert u_c.shape == qx.shape == qy.shape == (3, 2)
    for i, b in enumerate(beta[:, 0]):
        for j, n in enumerate(density):
            one = lindhard.Model.at_density(n, lattice_size=10, beta=b, next_hopping=-0.25, energy_offset=0.0)
            expected_u, (expected_x, expected_y) = one.leading_instability()
            assert same_bits(np.array([u_c[i, j], qx[i, j], qy[i, j]]), np.array([expected_u, expected_x, expected_y]))
    # Numbers, 0-d arrays and nothing give the scalar call's tuple.
    assert MODEL.leading_instability(beta=3.1) == MODEL.replace(beta=3.1).leading_instability()
    assert MODEL.leading_instability(beta=np.float64(3.1), density=np.array(0.5)) == MODEL.leading_instability(
        beta=3.1, density=0.5
    )


def test_ordering_temperature_sweeps_u_with_nan_where_stable():
    u = [0.0, 3.3, 4.1, 5.2]
    t_star, (qx, qy) = MODEL.ordering_temperature(hubbard_u=u)
    assert t_star.shape == (4,)
    assert np.isnan(t_star[0]) and np.isnan(qx[0]) and np.isnan(qy[0])
    for k in range(1, 4):
        assert (t_star[k], (qx[k], qy[k])) == MODEL.ordering_temperature(hubbard_u=u[k])
    assert np.all(np.diff(t_star[1:]) > 0)  # a larger U orders higher
    swept, _ = MODEL.ordering_temperature(hubbard_u=2.4, density=[0.42, 0.5])
    assert swept[1] == MODEL.ordering_temperature(hubbard_u=2.4, density=0.5)[0]


@pytest.mark.parametrize("call, match", [
    (lambda: MODEL.leading_instability(beta=[1.0, 2.0], density=[0.3, 0.4, 0.5]), "beta \\(2,\\), density \\(3,\\)"),
    (lambda: MODEL.leading_instability(density=[0.3, 1.2]), "density = 1.2"),
    (lambda: MODEL.ordering_temperature(hubbard_u=["1"]), "hubbard_u"),
])
def test_sweep_arguments_are_checked(call, match):
    with pytest.raises((ValueError, TypeError), match=match):
        call()
