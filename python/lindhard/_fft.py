"""numpy.fft's transforms on the library's FFT of any length: the same names,
arguments (n / s, axis / axes, norm) and results, plus scipy.fft's workers.

Every function returns a new complex128 (real ones: float64) array and leaves
its argument unchanged. norm is "backward" (the default: the inverse carries
1/N), "ortho" (1/sqrt(N) both ways) or "forward" (the forward carries 1/N).
workers is the number of threads for one call (None: 1; -1: every core, -2
all but one, as in scipy.fft); the results are the same bits for any number.
"""

import operator as _operator
import os as _os

import numpy as _np

from lindhard import _core
from lindhard._convert import array as _array
from lindhard._convert import integer as _integer
from lindhard._convert import short as _short

_NORMS = (None, "backward", "ortho", "forward")


def _axis(function, axis, shape):
    ndim = len(shape)
    try:
        v = _operator.index(axis)
    except TypeError:
        raise TypeError(f"{function}: an axis must be an integer, not {_short(axis)}") from None
    if not -ndim <= v < ndim:
        raise ValueError(f"{function}: axis {v} is out of bounds for a of shape {shape}")
    return v % ndim


def _length(function, name, value):
    try:
        v = _operator.index(value)
    except TypeError:
        raise TypeError(f"{function}: {name} must be an integer, not {_short(value)}") from None
    if v < 1:
        raise ValueError(f"{function}: invalid number of data points ({v}) in {name}")
    return v


def _workers(function, workers):
    if workers is None:
        return 1
    try:
        w = _operator.index(workers)
    except TypeError:
        raise TypeError(f"{function}: workers must be an integer, not {_short(workers)}") from None
    if w < 0:
        w = (_os.cpu_count() or 1) + 1 + w
    if w < 1:
        raise ValueError(f"{function}: workers = {workers} leaves no thread")
    return w


def _check_norm(function, norm):
    if norm not in _NORMS:
        raise ValueError(f'{function}: norm must be "backward", "ortho" or "forward", not {_short(norm)}')


def _factor(norm, n, inverse):
    """The factor numpy applies for norm, or None for none."""
    if norm == "ortho":
        return 1.0 / _np.sqrt(float(n))
    if (norm in (None, "backward")) == inverse:
        return 1.0 / float(n)
    return None


def _cook(function, a, s, axes, default):
    """(axes, s) as numpy reads them: axes normalised, s one length per axis."""
    if a.ndim == 0:
        raise ValueError(f"{function}: a must have at least one axis, not shape ()")
    if axes is None:
        axes = default(a.ndim) if s is None else range(-len(s), 0)
    axes = [_axis(function, ax, a.shape) for ax in axes]
    if s is None:
        s = [_length(function, f"a.shape[{ax}]", a.shape[ax]) for ax in axes]
    else:
        s = list(s)
        if len(s) != len(axes):
            raise ValueError(f"{function}: s has {len(s)} lengths for {len(axes)} axes")
        s = [_length(function, "s", v) for v in s]
    if not axes:
        raise ValueError(f"{function}: no axis to transform")
    return axes, s


def _resized(a, axes, s):
    """a cut or padded with zeros at the end so that a.shape[axes[i]] == s[i]."""
    for ax, n in zip(axes, s):
        m = a.shape[ax]
        if m > n:
            index = [slice(None)] * a.ndim
            index[ax] = slice(0, n)
            a = a[tuple(index)]
        elif m < n:
            shape = list(a.shape)
            shape[ax] = n - m
            a = _np.concatenate([a, _np.zeros(shape, dtype=a.dtype)], axis=ax)
    return _np.ascontiguousarray(a)


def _scaled(out, factor):
    if factor is not None:
        out *= factor
    return out


def _complex(function, a, s, axes, norm, workers, inverse, default, sign=None):
    a = _array(function, "a", a, _np.complex128)
    axes, s = _cook(function, a, s, axes, default)
    threads = _workers(function, workers)
    if sign is not None:  # the library's unnormalised convention, kept from before norm existed
        if norm is not None:
            raise ValueError(f"{function}: give sign or norm, not both")
        sign = _integer(function, "sign", sign)
        if sign not in (-1, 1):
            raise ValueError(f"{function}: sign must be -1 or +1, got {sign}")
        return _core.fftn(_resized(a, axes, s), axes, sign, threads)
    _check_norm(function, norm)
    out = _core.fftn(_resized(a, axes, s), axes, 1 if inverse else -1, threads)
    return _scaled(out, _factor(norm, _np.prod(s), inverse))


def _last(ndim):
    return [ndim - 1]


def _every(ndim):
    return list(range(ndim))


def _one(function, n, axis):
    s = None if n is None else [_length(function, "n", n)]
    return s, [axis]


def fft(a, n=None, axis=-1, norm=None, workers=None, *, sign=None):
    """numpy.fft.fft: X_k = sum_j a_j exp(-2 pi i jk/n) along axis, any n.

    sign=+1 (keyword only, no norm) gives the unnormalised exp(+2 pi i jk/n),
    the library's convention; on powers of two along the last axis the result
    is bit for bit the library's complex_fft, with either sign.
    """
    s, axes = _one("lindhard.fft", n, axis)
    return _complex("lindhard.fft", a, s, axes, norm, workers, False, _last, sign)


def ifft(a, n=None, axis=-1, norm=None, workers=None):
    """numpy.fft.ifft: (1/n) sum_k X_k exp(+2 pi i jk/n) along axis, any n."""
    s, axes = _one("lindhard.ifft", n, axis)
    return _complex("lindhard.ifft", a, s, axes, norm, workers, True, _last)


def fft2(a, s=None, axes=(-2, -1), norm=None, workers=None, *, sign=None):
    """numpy.fft.fft2 (sign=+1 as in fft). On powers of two along the last two
    axes the result is bit for bit the library's complex_fft_2d."""
    return _complex("lindhard.fft2", a, s, axes, norm, workers, False, _every, sign)


def ifft2(a, s=None, axes=(-2, -1), norm=None, workers=None):
    """numpy.fft.ifft2."""
    return _complex("lindhard.ifft2", a, s, axes, norm, workers, True, _every)


def fftn(a, s=None, axes=None, norm=None, workers=None):
    """numpy.fft.fftn."""
    return _complex("lindhard.fftn", a, s, axes, norm, workers, False, _every)


def ifftn(a, s=None, axes=None, norm=None, workers=None):
    """numpy.fft.ifftn."""
    return _complex("lindhard.ifftn", a, s, axes, norm, workers, True, _every)


def _real_forward(function, a, s, axes, norm, workers, default):
    a = _array(function, "a", a, _np.float64)
    axes, s = _cook(function, a, s, axes, default)
    _check_norm(function, norm)
    out = _core.rfftn(_resized(a, axes, s), axes, _workers(function, workers))
    return _scaled(out, _factor(norm, _np.prod(s), False))


def _real_backward(function, a, s, axes, norm, workers, default):
    a = _array(function, "a", a, _np.complex128)
    if a.ndim == 0:
        raise ValueError(f"{function}: a must have at least one axis, not shape ()")
    given = s is not None
    axes, s = _cook(function, a, s, axes, default)
    if not given:
        s[-1] = 2 * (a.shape[axes[-1]] - 1)
        if s[-1] < 1:
            raise ValueError(f"{function}: invalid number of data points ({s[-1]}) in the output")
    _check_norm(function, norm)
    half = s[:-1] + [s[-1] // 2 + 1]
    out = _core.irfftn(_resized(a, axes, half), axes, s[-1], _workers(function, workers))
    return _scaled(out, _factor(norm, _np.prod(s), True))


def rfft(a, n=None, axis=-1, norm=None, workers=None):
    """numpy.fft.rfft: the n//2 + 1 non-negative frequencies of a real array."""
    s, axes = _one("lindhard.rfft", n, axis)
    return _real_forward("lindhard.rfft", a, s, axes, norm, workers, _last)


def irfft(a, n=None, axis=-1, norm=None, workers=None):
    """numpy.fft.irfft: n reals (default 2 (m - 1)) from m half-spectrum values."""
    s, axes = _one("lindhard.irfft", n, axis)
    return _real_backward("lindhard.irfft", a, s, axes, norm, workers, _last)


def rfft2(a, s=None, axes=(-2, -1), norm=None, workers=None):
    """numpy.fft.rfft2."""
    return _real_forward("lindhard.rfft2", a, s, axes, norm, workers, _every)


def irfft2(a, s=None, axes=(-2, -1), norm=None, workers=None):
    """numpy.fft.irfft2."""
    return _real_backward("lindhard.irfft2", a, s, axes, norm, workers, _every)


def rfftn(a, s=None, axes=None, norm=None, workers=None):
    """numpy.fft.rfftn."""
    return _real_forward("lindhard.rfftn", a, s, axes, norm, workers, _every)


def irfftn(a, s=None, axes=None, norm=None, workers=None):
    """numpy.fft.irfftn."""
    return _real_backward("lindhard.irfftn", a, s, axes, norm, workers, _every)
