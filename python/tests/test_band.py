"""lindhard.Model(band=...): any one-band table, against numpy sums written
here, and the square lattice's band given as its table against the square
model itself."""

import pickle

import numpy as np
import pytest

import lindhard

from support import same_bits


def reduced(extents):
    """k_d = 2 pi i_d / L_d on the table's grid, broadcast to its shape."""
    axes = [2 * np.pi * np.arange(n) / n for n in extents]
    return np.meshgrid(*axes, indexing="ij")


def simple_cubic(extents):
    kx, ky, kz = reduced(extents)
    return -2.0 * (np.cos(kx) + np.cos(ky) + np.cos(kz))


def triangular(extents):
    kx, ky = reduced(extents)
    return -2.0 * (np.cos(kx) + np.cos(ky) + np.cos(kx + ky))


def chi0_numpy(e, beta, mu, z):
    """chi0 at every q: (1/N) sum_k [f(e(k+q)) - f(e(k))] / (z - e(k+q) + e(k)),
    k + q by np.roll; at z = 0 a pair within 1e-12 takes beta f (1 - f)."""
    f = 1.0 / (np.exp(beta * (e - mu)) + 1.0)
    out = np.empty(e.shape, dtype=complex)
    for q in np.ndindex(*e.shape):
        shift = tuple(-i for i in q)
        ekq = np.roll(e, shift, axis=tuple(range(e.ndim)))
        fkq = np.roll(f, shift, axis=tuple(range(e.ndim)))
        de = ekq - e
        if z == 0:
            degenerate = np.abs(de) < 1e-12
            terms = np.where(degenerate, beta * f * (1 - f), (fkq - f) / np.where(degenerate, 1.0, -de))
        else:
            terms = (fkq - f) / (z - de)
        out[q] = terms.mean()
    return out


CASES = [
    ("cubic 4x6x5", simple_cubic((4, 6, 5)), 1.7, 0.3),
    ("cubic 6x6x6", simple_cubic((6, 6, 6)), 3.1, -0.4),
    ("triangular 9x9", triangular((9, 9)), 2.3, 0.4),
    ("triangular 6x8", triangular((6, 8)), 4.1, -1.1),
]


@pytest.mark.parametrize("name,e,beta,mu", CASES, ids=[c[0] for c in CASES])
def test_grids_match_numpy(name, e, beta, mu):
    m = lindhard.Model(band=e, beta=beta, hubbard_u=1.3, chemical_potential=mu)
    z = np.array([0.0, 2j * np.pi / beta, 0.55 + 0.04j])
    grid = m.chi0_grid(z)
    assert grid.shape == (3,) + e.shape and grid.dtype == np.complex128
    for n, w in enumerate(z):
        expected = chi0_numpy(e, beta, mu, w)
        np.testing.assert_allclose(grid[n], expected, rtol=1e-10, atol=1e-14)
    # The RPA responses are the library's functions of chi0.
    np.testing.assert_allclose(m.chi_spin_grid(z), grid / (1 - 1.3 * grid), rtol=1e-13)
    np.testing.assert_allclose(m.chi_charge_grid(z), grid / (1 + 1.3 * grid), rtol=1e-13)
    # A scalar z gives one block; the count of threads changes no bit.
    assert same_bits(m.chi0_grid(z[1], threads=1), grid[1])
    assert same_bits(m.chi0_grid(z, threads=2), grid)
    # chi0_at is the grid's value, bit for bit.
    q = tuple(n - 1 for n in e.shape)
    assert same_bits(np.complex128(m.chi0_at(q, z[2])), grid[2][q])
    f = 1.0 / (np.exp(beta * (e - mu)) + 1.0)
    assert m.density() == pytest.approx(f.mean(), abs=1e-14)
    filled = m.at_density(0.31)
    assert filled.density() == pytest.approx(0.31, abs=1e-12)
    assert filled.beta == beta and filled.band.shape == e.shape


def test_square_lattice_as_a_table_agrees_with_the_square_model():
    # numpy's cosines may differ from the library's table by an ulp: the two
    # routes agree to rounding, not to the bit (the C++ tests hold the
    # library's own table to the bit).
    L, t, tp, offset, mu, beta = 12, -1.0, 0.27, 0.125, -0.61, 3.7
    kx, ky = reduced((L, L))
    e = 2 * t * (np.cos(kx) + np.cos(ky)) + 4 * tp * np.cos(kx) * np.cos(ky) + offset
    square = lindhard.Model(
        lattice_size=L, beta=beta, hubbard_u=1.9, hopping=t, next_hopping=tp, energy_offset=offset, chemical_potential=mu
    )
    table = lindhard.Model(band=e, beta=beta, hubbard_u=1.9, chemical_potential=mu)
    z = np.array([2j * np.pi / beta, -0.43 + 0.051j])
    np.testing.assert_allclose(table.chi0_grid(z), square.chi0_grid(z), rtol=1e-12, atol=1e-15)
    np.testing.assert_allclose(table.chi0_grid(0), square.chi0_grid(0, degenerate="limit"), rtol=1e-11)
    assert table.density() == pytest.approx(square.density(), abs=1e-14)
    u_table, q_table = table.leading_instability()
    u_square, q_square = square.leading_instability()
    assert u_table == pytest.approx(u_square, rel=1e-12)
    assert q_table == pytest.approx(q_square)


def test_simple_cubic_orders_at_the_nesting_vector_at_half_filling():
    extents = (8, 6, 4)
    e = simple_cubic(extents)
    m = lindhard.Model(band=e, beta=2.5, hubbard_u=4.0)

    def nesting(beta):  # chi0(Q, 0) = (1/N) sum_k tanh(beta e/2)/(2 e)
        x = np.where(np.abs(e) < 1e-14, 1.0, e)
        return np.where(np.abs(e) < 1e-14, beta / 4, np.tanh(beta * x / 2) / (2 * x)).mean()

    u_c, q = m.leading_instability()
    assert q == pytest.approx((np.pi, np.pi, np.pi))
    assert u_c == pytest.approx(1 / nesting(2.5), rel=1e-12)
    t_star, q_star = m.ordering_temperature()
    assert q_star == pytest.approx((np.pi, np.pi, np.pi))
    assert 4.0 * nesting(1 / t_star) == pytest.approx(1.0, abs=1e-8)
    held = m.ordering_temperature(hubbard_u=8.0, density=0.5)
    assert 8.0 * nesting(1 / held[0]) == pytest.approx(1.0, abs=1e-8)


@pytest.mark.parametrize(
    "kwargs,error,says",
    [
        (dict(band=np.zeros(5)), ValueError, "2 or 3 dimensions"),
        (dict(band=np.zeros((2, 2, 2, 2))), ValueError, "2 or 3 dimensions"),
        (dict(band=np.zeros((0, 3))), ValueError, "extent 0"),
        (dict(band=np.array([[0.0, np.nan], [1.0, 2.0]])), ValueError, "energy nan at element 1"),
        (dict(band=np.array([[0.0, 1.0], [np.inf, 2.0]])), ValueError, "energy inf at element 2"),
        (dict(band=np.zeros((2, 2), dtype=complex)), TypeError, "real array"),
        (dict(band=[["a", "b"]]), TypeError, "real array"),
        (dict(band=np.zeros((3, 3)), hopping=1.0), ValueError, "do not pass hopping beside it"),
        (dict(band=np.zeros((3, 3)), next_hopping=0.1, energy_offset=1.0), ValueError, "next_hopping, energy_offset"),
        (dict(band=np.zeros((3, 3)), lattice_size=3), ValueError, "lattice_size"),
        (dict(band=np.zeros((3, 3)), beta=0.0), ValueError, "beta = 0"),
        (dict(band=np.zeros((3, 3)), chemical_potential=float("nan")), ValueError, "chemical_potential = nan"),
        (dict(band=np.zeros((3, 3)), temperature=1.0), TypeError, "unknown parameter 'temperature'"),
    ],
)
def test_bad_tables_and_parameters_are_refused(kwargs, error, says):
    with pytest.raises(error, match=None) as caught:
        lindhard.Model(**kwargs)
    assert says in str(caught.value)
    assert "lindhard" in str(caught.value)


def test_positional_parameters_beside_a_band_are_refused():
    with pytest.raises(TypeError, match="by name"):
        lindhard.Model(8, band=np.zeros((3, 3)))


@pytest.mark.parametrize("degenerate,error", [("keep", ValueError), (None, TypeError), (True, TypeError)])
def test_degenerate_is_refused_as_on_the_square_lattice(degenerate, error):
    table = lindhard.Model(band=np.zeros((3, 3)))
    for call in (lambda: table.chi0_grid(0, degenerate=degenerate), lambda: table.chi0_at((0, 0), 0, degenerate=degenerate)):
        with pytest.raises(error) as caught:
            call()
        assert "degenerate" in str(caught.value) and repr(degenerate) in str(caught.value)
    with pytest.raises(error):
        lindhard.Model().chi0(0, 0, 0, degenerate=degenerate)


def test_the_default_degenerate_rule_is_the_librarys():
    import inspect

    from lindhard import _core

    for function in (lindhard.Model.chi0, lindhard.Model.chi0_grid, type(lindhard.Model(band=np.zeros((2, 2)))).chi0_grid):
        assert inspect.signature(function).parameters["degenerate"].default == _core.DEFAULT_DEGENERATE.name


def test_the_default_parameters_are_the_square_lattices():
    table, square = lindhard.Model(band=np.zeros((2, 2))), lindhard.Model()
    for name in ("beta", "hubbard_u", "chemical_potential"):
        assert getattr(table, name) == getattr(square, name), name


def test_the_square_lattices_own_table_gives_its_bits():
    # m.band is the library's table of the square lattice: given back as a
    # band, it is the same model, bit for bit, through every method.
    square = lindhard.Model(lattice_size=10, beta=3.7, hubbard_u=1.3, next_hopping=0.27, energy_offset=0.125,
                            chemical_potential=-0.61)
    table = lindhard.Model(band=square.band, beta=3.7, hubbard_u=1.3, chemical_potential=-0.61)
    assert square.shape == table.shape == (10, 10)
    z = [0.0, 2j * np.pi / 3.7, -0.43 + 0.051j]
    for name in ("chi0_grid", "chi_spin_grid", "chi_charge_grid"):
        assert getattr(square, name)(z).tobytes() == getattr(table, name)(z).tobytes(), name
    assert square.chi0_at((3, 7), 1.1j) == table.chi0_at((3, 7), 1.1j)
    assert square.density() == table.density()
    assert square.at_density(0.37).chemical_potential == table.at_density(0.37).chemical_potential
    (u_a, q_a), (u_b, q_b) = square.leading_instability(beta=[2.0, 5.0]), table.leading_instability(beta=[2.0, 5.0])
    assert u_a.tobytes() == u_b.tobytes() and all(a.tobytes() == b.tobytes() for a, b in zip(q_a, q_b))
    assert square.ordering_temperature(density=0.43) == table.ordering_temperature(density=0.43)


def test_a_table_has_the_methods_of_the_square_lattice():
    e = simple_cubic((6, 4, 5))
    m = lindhard.Model(band=e, beta=2.5, hubbard_u=4.0)
    u_c, q = m.leading_instability(beta=np.array([1.5, 2.5]), density=0.5)
    assert u_c.shape == (2,) and len(q) == 3 and all(c.shape == (2,) for c in q)
    assert (u_c[1], (q[0][1], q[1][1], q[2][1])) == m.leading_instability(density=0.5)
    t, q = m.ordering_temperature(hubbard_u=[3.0, 5.0])
    assert len(q) == 3 and t[0] < t[1]
    assert m.replace(beta=1.0).beta == 1.0 and m.replace(beta=1.0).band.tobytes() == m.band.tobytes()
    assert pickle.loads(pickle.dumps(m)) == m
    assert m.fermi_function(0.3) == pytest.approx(1 / (np.exp(2.5 * 0.3) + 1), rel=1e-15)


@pytest.mark.parametrize(
    "call",
    [
        lambda m: m.chi0(0.1, 0.2, 1j),
        lambda m: m.chi_spin(np.zeros(3), 0.2, 1j),
        lambda m: m.chi_charge(0.1, 0.2, 0.0),
        lambda m: m.band_energy(0.1, 0.2),
        lambda m: m.green_function(0.1, 0.2, 1j),
        lambda m: m.continued_chi0(0.1, 0.2, [0.5 + 0.1j], n_points=4, precision=53),
    ],
)
def test_what_needs_the_closed_form_refuses_a_table_and_says_why(call):
    m = lindhard.Model(band=np.zeros((4, 4)))
    with pytest.raises(ValueError, match="closed form") as caught:
        call(m)
    assert "band table" in str(caught.value) and "chi0_at" in str(caught.value)
    with pytest.raises(AttributeError, match="no lattice_size"):
        m.lattice_size


def test_chi0_at_takes_integer_indices_and_broadcasts_over_z():
    e = simple_cubic((6, 6, 6))
    m = lindhard.Model(band=e, beta=2.7, chemical_potential=-0.3)
    z = np.array([[0.0, 2j * np.pi / 2.7], [0.4 + 0.1j, -1.3 + 0.02j]])
    grid = m.chi0_grid(z.reshape(-1))
    # Integers of any kind, negative ones modulo the extent; z of any shape.
    at = m.chi0_at((np.int64(3), 1, -1), z)
    assert at.shape == z.shape and at.dtype == np.complex128
    assert same_bits(at.reshape(-1), grid[:, 3, 1, 5])
    assert isinstance(m.chi0_at((3, 1, 5), 0.0), complex)
    # A float index is not truncated to one: (pi, pi) once gave index (3, 3).
    # The square lattice's model is the same class and refuses them alike.
    for model in (lindhard.Model(band=triangular((8, 8)), beta=1.9), lindhard.Model(lattice_size=8, beta=1.9)):
        for index in [(np.pi, np.pi), (3.0, 3), (3, np.float64(3)), 3]:
            with pytest.raises(TypeError, match="lindhard.Model.chi0_at: index"):
                model.chi0_at(index, 0.0)
