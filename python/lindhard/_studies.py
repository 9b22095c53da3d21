"""The model's studies spread and swept: the grid over the ranks of an mpi4py
communicator, and a study made for each element of its array arguments."""

import numbers as _numbers

import numpy as _np

from lindhard import _core
from lindhard._choices import RESPONSES as _RESPONSES
from lindhard._convert import array as _array
from lindhard._convert import real as _real


# Spreading the grid over the ranks of an mpi4py communicator: rank r of R
# computes the grid's points r, r + R, ... (model/grid.hpp's shares), which
# are gathered and interleaved back; each point has the same bits on any
# rank. A failure on one rank is made known to all before any gathers, so
# that none waits for the others forever.
def gathered_points(function, comm, model, z, terms, threads, everywhere):
    rank, ranks = comm.Get_rank(), comm.Get_size()
    error = None
    share = None
    try:
        share = _core.grid_share(model, z, rank, ranks, terms, threads)
    except Exception as e:  # passed on below, after every rank has heard of it
        error = e
    failed = comm.allgather(error is not None)
    if error is not None:
        raise error
    if any(failed):
        raise RuntimeError(f"{function}: rank {failed.index(True)} of {ranks} failed")
    shares = comm.allgather(share) if everywhere else comm.gather(share, root=0)
    if shares is None:
        return None
    points = _np.empty(sum(len(s) for s in shares), dtype=_np.complex128)
    for r, s in enumerate(shares):
        points[r::ranks] = s
    return points


def static_grid_over(function, comm, threads):
    zero = _np.zeros(1, dtype=_np.complex128)

    def static_grid(model):
        limit = _core.DegenerateTerms.limit  # the studies' static response, as the library computes it
        points = gathered_points(function, comm, model, zero, limit, threads, everywhere=True)
        return _core.assemble_grid(model, points, _RESPONSES["chi0"]).reshape(-1)

    return static_grid


def sweep(function, study, arguments, components=2):
    """study(*values) for arguments [(name, value), ...], each value None, a
    real number or an array of them. Without arrays (0-d ones count as
    numbers) it returns what study does; otherwise the arrays broadcast
    together and study runs once per element, its (value, q) gathered into
    float64 arrays of the broadcast shape (the value and each of q's
    `components`), NaN where it returns None."""
    values = []
    for name, value in arguments:
        if value is None or isinstance(value, _numbers.Real):
            values.append(None if value is None else _real(function, name, value))
            continue
        a = _array(function, name, value, _np.float64)
        values.append(float(a) if a.ndim == 0 else a)
    swept = [(name, v) for (name, _), v in zip(arguments, values) if isinstance(v, _np.ndarray)]
    if not swept:
        return study(*values)
    try:
        shape = _np.broadcast_shapes(*(v.shape for _, v in swept))
    except ValueError:
        shapes = ", ".join(f"{name} {v.shape}" for name, v in swept)
        raise ValueError(f"{function}: shapes do not broadcast together: {shapes}") from None
    values = [_np.broadcast_to(v, shape) if isinstance(v, _np.ndarray) else v for v in values]
    first = _np.full(shape, _np.nan)
    q = [_np.full(shape, _np.nan) for _ in range(components)]
    for index in _np.ndindex(shape):
        found = study(*(float(v[index]) if isinstance(v, _np.ndarray) else v for v in values))
        if found is not None:
            first[index] = found[0]
            for axis, component in enumerate(found[1]):
                q[axis][index] = component
    return first, tuple(q)
