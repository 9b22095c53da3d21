"""The model against an independent vectorised numpy evaluation of the
Lindhard sum (long double, beta != 1, L != 8, t' != 0), against the library's
built-in functions bit for bit, and the broadcasting contract."""

import pickle

import numpy as np
import pytest

import lindhard
from support import EPS, same_bits

LD = np.longdouble


class Oracle:
    """chi0 by the formula, in long double, on the L x L momenta."""

    def __init__(self, model):
        self.m = model
        k = 2 * LD(np.pi) * np.arange(model.lattice_size, dtype=LD) / model.lattice_size
        self.kx, self.ky = np.meshgrid(k, k, indexing="ij")

    def band(self, kx, ky):
        m = self.m
        cx, cy = np.cos(kx), np.cos(ky)
        return 2 * LD(m.hopping) * (cx + cy) + 4 * LD(m.next_hopping) * cx * cy + LD(m.energy_offset) - LD(
            m.chemical_potential
        )

    def fermi(self, e):
        x = np.exp(-np.abs(LD(self.m.beta) * e))  # 1/(exp(beta e) + 1) without overflow
        return np.where(e > 0, x / (1 + x), 1 / (1 + x))

    def terms(self, qx, qy, z):
        e = self.band(self.kx, self.ky)
        e_kq = self.band(self.kx + LD(qx), self.ky + LD(qy))
        numerator = self.fermi(e_kq) - self.fermi(e)
        denominator = np.clongdouble(z) - e_kq + e
        return numerator, denominator, e

    def chi0(self, qx, qy, z):
        numerator, denominator, _ = self.terms(qx, qy, z)
        return np.sum(numerator / denominator) / self.m.lattice_size**2

    def scale(self, qx, qy, z):
        """(1/N) sum |term|: the size the rounding of the double sum is relative to."""
        numerator, denominator, _ = self.terms(qx, qy, z)
        return float(np.sum(np.abs(numerator / denominator)) / self.m.lattice_size**2)


MODELS = [
    lindhard.Model(lattice_size=12, beta=0.37, hubbard_u=1.3, energy_offset=0.4, chemical_potential=-0.2),
    lindhard.Model(lattice_size=5, beta=5.3, hubbard_u=2.2, next_hopping=-0.3, energy_offset=0.0),
    lindhard.Model(lattice_size=16, beta=5.3, hopping=-0.8, next_hopping=-0.3, energy_offset=1.1, chemical_potential=0.3),
]
QS = [(0.0, 0.0), (np.pi, np.pi), (0.7, -2.1), (2 * np.pi / 3, np.pi / 4)]


def frequencies(model):
    nu1 = 2 * np.pi / model.beta
    return [1j * nu1, 3j * nu1, 0.8 + 0.05j, -1.7 + 0.2j]


# Each term carries a few roundings (two cosines, two exponentials, a
# subtraction, a division); the sum adds one per term.
def bound(oracle, qx, qy, z):
    return 64 * EPS * oracle.scale(qx, qy, z) + 1e-300


@pytest.mark.parametrize("model", MODELS, ids=repr)
def test_chi0_matches_the_long_double_sum(model):
    oracle = Oracle(model)
    for qx, qy in QS:
        for z in frequencies(model):
            exact = complex(oracle.chi0(qx, qy, z))
            assert abs(model.chi0(qx, qy, z) - exact) <= bound(oracle, qx, qy, z), (qx, qy, z)


@pytest.mark.parametrize("model", MODELS, ids=repr)
def test_rpa_responses_follow_from_chi0(model):
    oracle = Oracle(model)
    u = model.hubbard_u
    for qx, qy in QS:
        z = frequencies(model)[0]
        chi0 = complex(oracle.chi0(qx, qy, z))
        tolerance = 4 * bound(oracle, qx, qy, z)
        assert abs(model.chi_spin(qx, qy, z) - chi0 / (1 - u * chi0)) <= tolerance / abs(1 - u * chi0) ** 2
        assert abs(model.chi_charge(qx, qy, z) - chi0 / (1 + u * chi0)) <= tolerance / abs(1 + u * chi0) ** 2


@pytest.mark.parametrize("model", MODELS, ids=repr)
def test_band_green_and_fermi_functions(model, rng):
    oracle = Oracle(model)
    kx, ky = rng.uniform(-4, 4, 50), rng.uniform(-4, 4, 50)
    e = model.band_energy(kx, ky)
    exact = oracle.band(kx.astype(LD), ky.astype(LD)).astype(float)
    assert np.max(np.abs(e - exact)) <= 16 * EPS * 8
    # exp(beta e) inherits the rounding of beta e, relative |beta e| eps.
    f_exact = oracle.fermi(e.astype(LD)).astype(float)
    assert np.all(np.abs(model.fermi_function(e) - f_exact) <= 4 * (1 + np.abs(model.beta * e)) * EPS * f_exact)
    z = 0.3 + 2.385j
    assert np.allclose(model.green_function(kx, ky, z), 1 / (z - exact), rtol=16 * EPS, atol=0)


@pytest.mark.parametrize("model", MODELS, ids=repr)
def test_grid_layout_and_values(model):
    oracle = Oracle(model)
    L = model.lattice_size
    z = frequencies(model)[:2]
    grid = model.chi0_grid(z)
    assert grid.shape == (2, L, L) and grid.dtype == np.complex128
    assert model.chi0_grid(z[1]).shape == (L, L)
    assert same_bits(model.chi0_grid(z[1]), grid[1])
    for f, zf in enumerate(z):
        for i, j in [(0, 0), (1, 0), (0, 1), (L - 1, 2 % L), (L // 2, L // 3)]:
            q = 2 * np.pi * i / L, 2 * np.pi * j / L
            assert abs(grid[f, i, j] - complex(oracle.chi0(*q, zf))) <= bound(oracle, *q, zf), (f, i, j)
    u = model.hubbard_u
    spin, charge = model.chi_spin_grid(z), model.chi_charge_grid(z)
    assert np.allclose(spin, grid / (1 - u * grid), rtol=1e-13, atol=0)
    assert np.allclose(charge, grid / (1 + u * grid), rtol=1e-13, atol=0)


def test_grid_is_the_same_whatever_the_thread_count():
    model = MODELS[2]
    z = [0.0, 1j * 2 * np.pi / model.beta]
    one = model.chi0_grid(z, degenerate="limit", threads=1)
    assert same_bits(one, model.chi0_grid(z, degenerate="limit", threads=3))


def test_static_limit_is_minus_f_prime_at_q_zero():
    model = MODELS[1]
    oracle = Oracle(model)
    f = oracle.fermi(oracle.band(oracle.kx, oracle.ky))
    exact = float(np.sum(LD(model.beta) * f * (1 - f)) / model.lattice_size**2)
    assert abs(model.chi0(0.0, 0.0, 0.0, degenerate="limit") - exact) <= 64 * EPS * exact
    assert abs(model.chi0_grid(0.0, degenerate="limit")[0, 0] - exact) <= 64 * EPS * exact
    assert model.chi0(0.0, 0.0, 0.0) == model.chi0(0.0, 0.0, 0.0, degenerate="limit")  # the default
    assert model.chi0(0.0, 0.0, 0.0, degenerate="drop") == 0  # every term has a zero denominator, and "drop" skips it


def test_default_model_is_the_built_in_one_bit_for_bit(raw):
    # The built-in routines skip degenerate terms; the methods do so by name.
    model = lindhard.Model()
    for i in range(8):
        for j in range(8):
            q = 2 * np.pi * i / 8, 2 * np.pi * j / 8
            for z in (0.0, 2j * np.pi, 4j * np.pi, 1.5 + 0.1j):
                assert same_bits(
                    np.complex128(model.chi0(*q, z, degenerate="drop")), np.complex128(raw.bare_susceptibility(*q, z))
                )
                assert same_bits(
                    np.complex128(model.chi_spin(*q, z, degenerate="drop")),
                    np.complex128(raw.rpa_spin_susceptibility(*q, z)),
                )
                assert same_bits(
                    np.complex128(model.chi_charge(*q, z, degenerate="drop")),
                    np.complex128(raw.rpa_charge_susceptibility(*q, z)),
                )


def test_array_and_scalar_paths_give_the_same_bits(rng):
    model = MODELS[0]
    qx, qy = rng.uniform(-3, 3, 6), rng.uniform(-3, 3, 6)
    z = 1j * 2 * np.pi / model.beta
    array = model.chi0(qx, qy, z)
    for n in range(6):
        assert same_bits(np.complex128(model.chi0(float(qx[n]), float(qy[n]), z)), array[n])


def test_broadcasting_follows_numpy():
    model = MODELS[0]
    qx = np.linspace(0, np.pi, 3).reshape(3, 1)
    qy = np.linspace(0, np.pi, 4)
    z = np.array([1j, 2j]).reshape(2, 1, 1)
    out = model.chi0(qx, qy, z)
    assert out.shape == (2, 3, 4) and out.dtype == np.complex128
    assert same_bits(np.complex128(out[1, 2, 3]), np.complex128(model.chi0(float(qx[2, 0]), float(qy[3]), 2j)))
    assert model.band_energy(qx, qy).shape == (3, 4)
    assert model.band_energy(qx, qy).dtype == np.float64
    assert model.fermi_function([[0.5]]).shape == (1, 1)
    assert model.chi0([], 0.0, 1j).shape == (0,)


@pytest.mark.parametrize(
    "call",
    [
        lambda m: m.chi0(0.5, 1.0, 2j),
        lambda m: m.chi0(np.float64(0.5), np.array(1.0), np.complex64(2j)),
        lambda m: m.band_energy(1, 2),
        lambda m: m.fermi_function(np.float32(0.5)),
        lambda m: m.green_function(0.1, 0.2, 3),
        lambda m: m.density(),
    ],
)
def test_scalars_in_give_a_scalar_out(call):
    out = call(MODELS[0])
    assert np.ndim(out) == 0 and isinstance(out, (float, complex))


def test_density_and_the_chemical_potential_solver():
    model = MODELS[2]
    oracle = Oracle(model)
    exact = float(np.mean(oracle.fermi(oracle.band(oracle.kx, oracle.ky))))
    assert abs(model.density() - exact) <= 16 * EPS
    for n in (0.13, 0.5, 0.87):
        solved = lindhard.Model.at_density(n, lattice_size=16, beta=5.3, next_hopping=-0.3, energy_offset=1.1)
        assert abs(solved.density() - n) <= 1e-12
        assert solved.energy_offset == 1.1 and solved.lattice_size == 16


def test_leading_instability_against_a_brute_force_scan():
    model = lindhard.Model.at_density(0.42, lattice_size=12, beta=3.1, next_hopping=-0.3)
    u_c, (qx, qy) = model.leading_instability()
    static = model.chi0_grid(0.0, degenerate="limit").real
    best = static.max()
    assert abs(u_c - 1 / best) <= 8 * EPS / best
    # The reported q carries the maximum (ties between symmetry partners agree to rounding).
    assert abs(model.chi0(qx, qy, 0.0, degenerate="limit").real - best) <= 1e-13 * best
    assert [qx, qy] in (2 * np.pi / 12 * np.argwhere(np.abs(static - best) <= 16 * EPS * best)).tolist()


def test_ordering_temperature_satisfies_its_criterion():
    model = lindhard.Model(lattice_size=16, energy_offset=0.0, hubbard_u=2.0)
    t_star, (qx, qy) = model.ordering_temperature()
    assert 0 < t_star < model.hubbard_u / 4
    at_t_star = model.replace(beta=1 / t_star)
    u_c, q = at_t_star.leading_instability()
    assert abs(u_c - 2.0) <= 1e-8 and q == (qx, qy) == (np.pi, np.pi)
    # A larger U orders at a higher temperature; the model's own U is the default.
    higher, _ = model.ordering_temperature(hubbard_u=3.0)
    assert higher > t_star
    assert model.ordering_temperature(hubbard_u=0.0) is None
    # At a fixed filling the chemical potential follows the temperature.
    t_fixed, q_fixed = model.ordering_temperature(density=0.4)
    solved = lindhard.Model.at_density(0.4, lattice_size=16, energy_offset=0.0, beta=1 / t_fixed)
    assert abs(solved.leading_instability()[0] - 2.0) <= 1e-8
    assert solved.leading_instability()[1] == q_fixed
    assert model.ordering_temperature(hubbard_u=0.05, minimum_temperature=0.1) is None


def test_model_attributes_repr_equality_and_pickle():
    model = MODELS[1]
    assert (model.lattice_size, model.beta, model.hubbard_u) == (5, 5.3, 2.2)
    assert (model.hopping, model.next_hopping, model.energy_offset, model.chemical_potential) == (-1.0, -0.3, 0.0, 0.0)
    text = repr(model)
    assert text.startswith("lindhard.Model(lattice_size=5, beta=5.3, hubbard_u=2.2")
    assert eval(text, {"lindhard": lindhard}) == model
    assert pickle.loads(pickle.dumps(model)) == model
    assert hash(model.replace()) == hash(model)
    assert model.replace(beta=2.0) != model and model.replace(beta=2.0).beta == 2.0
    for name in ("lattice_size", "beta", "hubbard_u", "chemical_potential"):
        with pytest.raises(AttributeError):
            setattr(model, name, 1)
    assert lindhard.Model() == lindhard.Model(8, 1.0, 2.0, -1.0, 0.0, 3.0, 0.0)


def mp_chi0(model, qx, qy, z):
    """chi0 summed at 60 digits with mpmath, and the sum of its terms' sizes:
    the double q and z taken exactly, a degenerate pair (b = a) as its limit
    -f'(a)."""
    mpmath = pytest.importorskip("mpmath")
    with mpmath.workdps(60):
        m = model
        L = m.lattice_size
        t, tp = mpmath.mpf(m.hopping), mpmath.mpf(m.next_hopping)
        shift = mpmath.mpf(m.energy_offset) - mpmath.mpf(m.chemical_potential)
        beta = mpmath.mpf(m.beta)
        zz = mpmath.mpc(z)

        def band(kx, ky):
            cx, cy = mpmath.cos(kx), mpmath.cos(ky)
            return 2 * t * (cx + cy) + 4 * tp * cx * cy + shift

        def fermi(e):
            return 1 / (mpmath.exp(beta * e) + 1)

        total, size = mpmath.mpc(0), mpmath.mpf(0)
        for i in range(L):
            for j in range(L):
                kx, ky = 2 * mpmath.pi * i / L, 2 * mpmath.pi * j / L
                a, b = band(kx, ky), band(kx + mpmath.mpf(qx), ky + mpmath.mpf(qy))
                if b == a:
                    fa = fermi(a)
                    term = beta * fa * (1 - fa) if zz == 0 else 0
                else:
                    term = (fermi(b) - fermi(a)) / (zz - (b - a))
                total += term
                size += abs(term)
        return complex(total / (L * L)), float(size / (L * L))


SMALL_Q_MODEL = lindhard.Model(
    lattice_size=32, beta=5.0, next_hopping=0.3, chemical_potential=-0.7, energy_offset=0.0
)


@pytest.mark.parametrize("q", [1e-2, 1e-4, 1e-6, 1e-8, 1e-10, 1e-12, 1e-14])
def test_chi0_keeps_its_digits_at_small_off_grid_momenta(q):
    # The plain divided difference [f(b) - f(a)] / (a - b) lost up to six
    # digits here (rows with sin(kx) = 0 have b - a = t q^2). q along an
    # axis and along a diagonal; a few roundings per term.
    m = SMALL_Q_MODEL
    for qx, qy in [(q, 0.0), (q, 0.37 * q)]:
        exact, size = mp_chi0(m, qx, qy, 0.0)
        got = m.chi0(qx, qy, 0.0)
        assert abs(got - exact) <= 64 * EPS * size, (qx, qy, got, exact)
