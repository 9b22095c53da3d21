"""The transforms of the package: the fixed-size Fourier transforms, the
Matsubara and imaginary-time transforms, and the meshes results live on (the
grid's momenta, the Matsubara frequencies, the path through the zone's
corners). Re-exported by lindhard itself."""

import numpy as _np

from lindhard import _core
from lindhard._convert import array as _array
from lindhard._convert import integer as _int
from lindhard._convert import real as _real
from lindhard._convert import short as _short


def _sign(function, value):
    # The binding refuses anything but -1 and +1.
    return _int(function, "sign", value)


def fourier_4(a, sign):
    """The 4-point transform of an array of shape (4,), unnormalised."""
    f = "lindhard.fourier_4"
    return _core.fourier_4(_array(f, "a", a, _np.complex128), _sign(f, sign))


def fourier_16(a, sign, divide_by_16=False):
    """The 16-point transform of an array of shape (16,), times 1/16 if divide_by_16."""
    f = "lindhard.fourier_16"
    if not isinstance(divide_by_16, (bool, _np.bool_)):
        raise TypeError(f"{f}: divide_by_16 must be True or False, not {_short(divide_by_16)}")
    return _core.fourier_16(_array(f, "a", a, _np.complex128), _sign(f, sign), bool(divide_by_16))


def fourier_8x8(a, sign):
    """The 2-D transform of an 8 x 8 array, unnormalised (numpy.fft.fft2 for sign=-1)."""
    f = "lindhard.fourier_8x8"
    return _core.fourier_8x8(_array(f, "a", a, _np.complex128), _sign(f, sign))


def lattice_fourier(a, sign):
    """Real space <-> momentum on every slice a[:, :, i] of an (8, 8, n) array.

    sign=-1: F(k) = sum_r exp(-i k.r) f(r), numpy.fft.fft2(a, axes=(0, 1)).
    sign=+1: f(r) = (1/64) sum_k exp(+i k.r) F(k), numpy.fft.ifft2(a, axes=(0, 1)).
    The two are exact inverses; for n = 4, 5, 8 these are bit for bit the
    library's lattice_fourier_fermion, _boson and _tau with direction -sign.
    """
    f = "lindhard.lattice_fourier"
    return _core.lattice_fourier(_array(f, "a", a, _np.complex128), _sign(f, sign))


def _matsubara(name, a, beta):
    f = f"lindhard.{name}"
    return getattr(_core, name)(_array(f, "a", a, _np.complex128), _real(f, "beta", beta))


def fermion_tau_to_freq(a, beta=1.0):
    """G(i omega_n), n = 0..3, from G(tau_l), l = 0..7, along the last axis:
    G(i omega_n) = (beta/8) sum_l exp(i omega_n tau_l) G(tau_l), with
    tau_l = l beta/8 and omega_n = (2n+1) pi/beta.

    a has shape (..., 8), the result (..., 4); on an (8, 8, 8) array this is
    the library's fermion_tau_freq_all, bit for bit. beta defaults to the
    library's built-in 1.
    """
    return _matsubara("fermion_tau_to_freq", a, beta)


def fermion_freq_to_tau(a, beta=1.0):
    """G(tau_l), l = 0..7, from G(i omega_n), n = 0..3 (shape (..., 4) -> (..., 8)),
    taking G(i omega_{-n-1}) = conj G(i omega_n): the inverse of fermion_tau_to_freq."""
    return _matsubara("fermion_freq_to_tau", a, beta)


def boson_tau_to_freq(a, beta=1.0):
    """chi(i nu_m), m = 0..4, nu_m = 2 pi m/beta, from chi(tau_l): shape (..., 8) -> (..., 5)."""
    return _matsubara("boson_tau_to_freq", a, beta)


def boson_freq_to_tau(a, beta=1.0):
    """chi(tau_l), l = 0..7, from chi(i nu_m), m = 0..4: shape (..., 5) -> (..., 8).
    The imaginary parts at nu_0 and nu_4 are ignored (a real chi(tau) has none)."""
    return _matsubara("boson_freq_to_tau", a, beta)


# Imaginary time <-> Matsubara frequency on any power-of-two number of times,
# the high-frequency tail handled in closed form (transforms/imaginary_time.hpp,
# docs/imaginary_time.md).


def _statistics(function, value):
    if not isinstance(value, str):
        raise TypeError(f"{function}: statistics must be 'fermion' or 'boson', not {_short(value)}")
    if value not in ("fermion", "boson"):
        raise ValueError(f"{function}: statistics must be 'fermion' or 'boson', not {value!r}")
    return getattr(_core.Statistics, value)


def _tail_moments(function, moments, g):
    """moments as (1, 3) (one triple for every row) or (rows, 3), broadcast
    over g's leading shape; None stays None (the library fits them)."""
    if moments is None:
        return None
    m = _array(function, "moments", moments, _np.complex128)
    if m.ndim == 0 or m.shape[-1] != 3:
        raise ValueError(f"{function}: moments must have shape (..., 3) holding (c1, c2, c3), not {m.shape}")
    if m.ndim == 1:
        return m.reshape(1, 3)
    lead = g.shape[:-1] if g.ndim else ()
    try:
        m = _np.broadcast_to(m, lead + (3,))
    except ValueError:
        raise ValueError(
            f"{function}: moments of shape {m.shape} do not broadcast over the leading shape {lead} of g"
        ) from None
    return _np.ascontiguousarray(m).reshape(-1, 3)


def _imaginary_time(name, g, beta, statistics, moments):
    f = f"lindhard.{name}"
    g = _array(f, "g", g, _np.complex128)
    return getattr(_core, name)(
        g, _real(f, "beta", beta), _statistics(f, statistics), _tail_moments(f, moments, g)
    )


def tau_to_freq(g, beta, statistics="fermion", moments=None):
    """G(i w_n) from G(tau_l) along the last axis, of any power-of-two length N >= 8.

    g[..., l] is G(tau_l) at tau_l = l beta/N (l = 0: the limit from above);
    entry j of the result is G(i w_n) with n = j - N/2, w_n = (2n+1) pi/beta
    for statistics="fermion", 2n pi/beta for "boson" (matsubara_frequencies(beta, N,
    statistics)), G(i w_n) = integral_0^beta exp(i w_n tau) G(tau) dtau.

    moments: (c1, c2, c3) of G(i w) ~ c1/(i w) + c2/(i w)^2 + c3/(i w)^3, shape
    (..., 3) broadcasting over g's leading shape (a free level has (1, eps, eps^2));
    None fits them from each row's values next to tau = 0 and beta. A model with
    those moments is transformed in closed form and only the smooth remainder by
    the FFT: the error falls as N^-4. Returns complex128 of g's shape.
    """
    return _imaginary_time("tau_to_freq", g, beta, statistics, moments)


def freq_to_tau(g, beta, statistics="fermion", moments=None):
    """G(tau_l) from G(i w_n) along the last axis: the inverse of tau_to_freq.

    g[..., j] is G(i w_n), n = j - N/2 (the order of tau_to_freq's result and of
    matsubara_frequencies); entry l of the result is
    G(tau_l) = (1/beta) sum_n exp(-i w_n tau_l) G(i w_n), tau_l = l beta/N,
    the frequencies outside the window taken as the model's tail. moments as
    in tau_to_freq; None fits them from the top quarter of the window. The
    error falls as N^-3 (next to tau = 0 and beta). With the same moments the
    two functions are exact inverses to rounding.
    """
    return _imaginary_time("freq_to_tau", g, beta, statistics, moments)


def matsubara_frequencies(beta, count, statistics="fermion"):
    """The real frequencies w_n, n = j - count//2 for j = 0 .. count-1, as float64:
    (2n+1) pi/beta for "fermion", 2n pi/beta for "boson" — for count = N the
    frequencies of tau_to_freq's result, in its order."""
    f = "lindhard.matsubara_frequencies"
    count = _int(f, "count", count)
    if count < 0:
        raise ValueError(f"{f}: count = {count} must not be negative")
    return _core.matsubara_frequencies(_real(f, "beta", beta), count, _statistics(f, statistics))


# The meshes results live on: the grid's momenta, the Matsubara frequencies
# (matsubara_frequencies above) and the path through the zone's corners.


def grid_momenta(lattice_size):
    """q_i = 2 pi i/L for i = 0 .. L-1, float64: the momenta along each axis of
    the grids (chi0_grid's element [..., i, j] is at q = (q_i, q_j)), bit for
    bit the q of leading_instability."""
    return _core.grid_momenta(_int("lindhard.grid_momenta", "lattice_size", lattice_size))


def high_symmetry_path(points_per_segment):
    """(qx, qy, distance): the path Gamma (0, 0) -> X (pi, 0) -> M (pi, pi) ->
    Gamma, points_per_segment = n points on each segment from its start
    (evenly spaced, the end left to the next segment) and Gamma again at the
    end, 3n + 1 float64 values each; distance is the length along the path
    from Gamma, so plot against it. The corners are at indices 0, n, 2n and
    3n, at distances 0, pi, 2 pi and (2 + sqrt 2) pi."""
    f = "lindhard.high_symmetry_path"
    n = _int(f, "points_per_segment", points_per_segment)
    if n < 1:
        raise ValueError(f"{f}: points_per_segment = {n} must be at least 1")
    t = _np.arange(n, dtype=_np.float64) / n
    pi = _np.pi
    qx = _np.concatenate([pi * t, _np.full(n, pi), pi * (1.0 - t), [0.0]])
    qy = _np.concatenate([_np.zeros(n), pi * t, pi * (1.0 - t), [0.0]])
    distance = _np.concatenate([pi * t, pi + pi * t, 2.0 * pi + _np.sqrt(2.0) * pi * t, [(2.0 + _np.sqrt(2.0)) * pi]])
    return qx, qy, distance
