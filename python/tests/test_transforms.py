"""The fixed-size, lattice-wide and Matsubara transforms: the library's raw
routines bit for bit, numpy.fft and direct numpy sums as oracles (at beta != 1,
where x * beta and x / beta differ), and round trips."""

import numpy as np
import pytest

import lindhard
from support import error_in_eps, random_complex, same_bits

SIGNS = [-1, 1]


@pytest.mark.parametrize("sign", SIGNS)
def test_fixed_sizes_are_the_raw_routines(rng, sign, raw):
    a4, a16, a64 = random_complex(rng, 4), random_complex(rng, 16), random_complex(rng, (8, 8))
    assert same_bits(lindhard.fourier_4(a4, sign), raw.fourier_4(a4, sign))
    assert same_bits(lindhard.fourier_16(a16, sign), raw.fourier_16(a16, sign, 0))
    assert same_bits(lindhard.fourier_16(a16, sign, divide_by_16=True), raw.fourier_16(a16, sign, 1))
    assert same_bits(lindhard.fourier_8x8(a64, sign), raw.fourier_8x8(a64, sign))


@pytest.mark.parametrize("sign", SIGNS)
def test_fixed_sizes_match_numpy(rng, sign):
    a4, a16, a64 = random_complex(rng, 4), random_complex(rng, 16), random_complex(rng, (8, 8))
    def numpy_fft(a, axes):
        return np.fft.fftn(a, axes=axes) if sign < 0 else a.size * np.fft.ifftn(a, axes=axes)

    assert error_in_eps(lindhard.fourier_4(a4, sign), numpy_fft(a4, (0,))) <= 16
    assert error_in_eps(lindhard.fourier_16(a16, sign), numpy_fft(a16, (0,))) <= 32
    assert error_in_eps(lindhard.fourier_16(a16, sign, True), numpy_fft(a16, (0,)) / 16) <= 32
    assert error_in_eps(lindhard.fourier_8x8(a64, sign), numpy_fft(a64, (0, 1))) <= 48


@pytest.mark.parametrize("n", [4, 5, 8])
@pytest.mark.parametrize("sign", SIGNS)
def test_lattice_fourier_is_the_raw_routine_with_direction_minus_sign(rng, n, sign, raw):
    a = random_complex(rng, (8, 8, n))
    assert same_bits(lindhard.lattice_fourier(a, sign), raw.lattice_fourier(a, -sign))


@pytest.mark.parametrize("n", [1, 3, 4, 5, 8, 13])
def test_lattice_fourier_is_fft2_then_ifft2_over_the_lattice_axes(rng, n):
    a = random_complex(rng, (8, 8, n))
    forward = lindhard.lattice_fourier(a, -1)
    assert error_in_eps(forward, np.fft.fft2(a, axes=(0, 1))) <= 48
    assert error_in_eps(lindhard.lattice_fourier(a, 1), np.fft.ifft2(a, axes=(0, 1))) <= 48
    assert error_in_eps(lindhard.lattice_fourier(forward, 1), a) <= 96


# Direct sums of the Matsubara formulas in numpy, with the grids written out:
# tau_l = l beta/8, omega_n = (2n+1) pi/beta, nu_m = 2 m pi/beta.
def fermion_tau_to_freq_direct(g_tau, beta):
    tau = np.arange(8) * beta / 8
    omega = (2 * np.arange(4) + 1) * np.pi / beta
    return (beta / 8) * np.exp(1j * np.outer(omega, tau)) @ g_tau


def fermion_freq_to_tau_direct(g_freq, beta):
    tau = np.arange(8) * beta / 8
    omega = (2 * np.arange(4) + 1) * np.pi / beta
    return (2 / beta) * np.real(np.exp(-1j * np.outer(tau, omega)) @ g_freq)


def boson_tau_to_freq_direct(chi_tau, beta):
    tau = np.arange(8) * beta / 8
    nu = 2 * np.arange(5) * np.pi / beta
    return (beta / 8) * np.exp(1j * np.outer(nu, tau)) @ chi_tau


def boson_freq_to_tau_direct(chi_freq, beta):
    tau = np.arange(8) * beta / 8
    nu = 2 * np.arange(5) * np.pi / beta
    phase = np.exp(-1j * np.outer(tau, nu[1:4]))
    return (
        chi_freq[0].real
        + (-1.0) ** np.arange(8) * chi_freq[4].real
        + 2 * np.real(phase @ chi_freq[1:4])
    ) / beta


@pytest.mark.parametrize("beta", [0.37, 1.0, 5.3])
def test_matsubara_transforms_match_their_direct_sums(rng, beta):
    g_tau = rng.uniform(-1, 1, 8)
    g_freq = random_complex(rng, 4)
    chi_tau = rng.uniform(-1, 1, 8)
    chi_freq = random_complex(rng, 5)
    # A 16-point FFT and one factor: a few dozen roundings of the largest term.
    assert error_in_eps(lindhard.fermion_tau_to_freq(g_tau, beta), fermion_tau_to_freq_direct(g_tau, beta)) <= 64
    assert error_in_eps(lindhard.fermion_freq_to_tau(g_freq, beta), fermion_freq_to_tau_direct(g_freq, beta)) <= 64
    assert error_in_eps(lindhard.boson_tau_to_freq(chi_tau, beta), boson_tau_to_freq_direct(chi_tau, beta)) <= 64
    assert error_in_eps(lindhard.boson_freq_to_tau(chi_freq, beta), boson_freq_to_tau_direct(chi_freq, beta)) <= 64


@pytest.mark.parametrize("beta", [0.37, 5.3])
def test_matsubara_round_trips(rng, beta):
    g_tau = rng.uniform(-1, 1, (3, 8)).astype(np.complex128)
    back = lindhard.fermion_freq_to_tau(lindhard.fermion_tau_to_freq(g_tau, beta), beta)
    assert error_in_eps(back, g_tau) <= 64
    chi_tau = rng.uniform(-1, 1, (3, 8)).astype(np.complex128)
    back = lindhard.boson_freq_to_tau(lindhard.boson_tau_to_freq(chi_tau, beta), beta)
    assert error_in_eps(back, chi_tau) <= 64


@pytest.mark.parametrize("fermion", [True, False])
@pytest.mark.parametrize("beta", [1.0, 0.37])
def test_matsubara_on_the_lattice_is_the_raw_all_point_routine(rng, fermion, beta, raw):
    m = 4 if fermion else 5
    tau = rng.uniform(-1, 1, (8, 8, 8)).astype(np.complex128)
    freq = random_complex(rng, (8, 8, m))
    kind = "fermion" if fermion else "boson"
    to_freq = getattr(lindhard, f"{kind}_tau_to_freq")(tau, beta)
    to_tau = getattr(lindhard, f"{kind}_freq_to_tau")(freq, beta)
    _, raw_freq = raw.tau_freq_all(tau, np.zeros((8, 8, m), complex), 1, fermion, beta)
    raw_tau, _ = raw.tau_freq_all(np.zeros((8, 8, 8), complex), freq, -1, fermion, beta)
    assert same_bits(to_freq, raw_freq)
    assert same_bits(to_tau, raw_tau)


def test_beta_default_is_the_library_beta(rng):
    tau = rng.uniform(-1, 1, 8)
    assert same_bits(lindhard.boson_tau_to_freq(tau), lindhard.boson_tau_to_freq(tau, 1.0))
