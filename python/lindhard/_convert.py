"""Conversions at the module's boundary, for the square lattice and the band
table alike: Python values to the types the library takes, each refusal
naming the function and the argument. Values are the library's to check."""

import numbers as _numbers
import operator as _operator

import numpy as _np

_INT32 = (-(2**31), 2**31 - 1)


def short(value):
    """repr(value), cut to 60 characters for a message."""
    text = repr(value)
    return text if len(text) <= 60 else text[:57] + "..."


def array(function, name, value, dtype):
    """value as a C-contiguous array of dtype, if numpy calls the cast safe."""
    try:
        a = _np.asarray(value)
    except (ValueError, TypeError) as error:
        raise ValueError(f"{function}: {name} is not an array of numbers: {error}") from None
    if a.dtype == object or not _np.can_cast(a.dtype, dtype, casting="safe"):
        raise TypeError(
            f"{function}: {name} has dtype {a.dtype}, which does not convert safely to "
            f"{_np.dtype(dtype).name} (value {short(value)})"
        )
    return _np.asarray(a, dtype=dtype, order="C")


def integer(function, name, value):
    """value as an int of the library's range (a C int)."""
    try:
        v = _operator.index(value)
    except TypeError:
        raise TypeError(f"{function}: {name} must be an integer, not {short(value)}") from None
    if not _INT32[0] <= v <= _INT32[1]:
        raise ValueError(f"{function}: {name} = {v} is out of range")
    return v


def real(function, name, value):
    """value as a float; a real number too large for a double is refused."""
    if not isinstance(value, _numbers.Real):
        raise TypeError(f"{function}: {name} must be a real number, not {short(value)}")
    try:
        return float(value)
    except OverflowError:
        raise ValueError(f"{function}: {name} = {short(value)} is too large for a double") from None


def finite(function, name, value):
    """value unchanged, refused with ValueError where it holds NaN or an
    infinity: a momentum or frequency there would give NaN, or numbers of no
    meaning, without a word. Values that are not numbers are left to the
    conversions, which name their type."""
    try:
        a = _np.asarray(value)
    except (ValueError, TypeError):
        return value
    if a.dtype.kind in "fc":
        bad = ~_np.isfinite(a)
        if _np.any(bad):
            first = a[bad].reshape(-1)[0].item()
            where = "" if a.ndim == 0 else f" at index {tuple(int(i) for i in _np.argwhere(bad)[0])}"
            raise ValueError(f"{function}: {name} = {short(first)}{where} is not finite")
    return value


def communicator(function, comm):
    """comm unchanged when None or an mpi4py communicator; TypeError otherwise."""
    if comm is None or all(hasattr(comm, name) for name in ("Get_rank", "Get_size", "allgather", "gather")):
        return comm
    raise TypeError(
        f"{function}: comm must be an mpi4py communicator (such as mpi4py.MPI.COMM_WORLD) or None, not {short(comm)}"
    )
