"""The bubble chi0(q, i nu_m) at every q and every bosonic index m through the
compact imaginary-time basis, certified against the exact zone sum
(lindhard/bubble/bubble.hpp): what Model.bubble() returns.

Values are shaped like the lattice: matsubara(n) is complex128 of shape
lattice for a scalar n and (len(n), *lattice) for a 1-D n, element [..., i, j]
at q = 2 pi (i/L1, j/L2); tau(t) likewise in float64.
"""

import numpy as _np

from . import _core
from ._convert import integer as _int
from ._convert import real as _real
from ._progress import shown as _shown


def make(function, model, epsilon, threads, comm, check, progress=False):
    """Model.bubble / BandModel.bubble for the core model `model`."""
    epsilon = _real(function, "epsilon", epsilon)
    threads = _int(function, "threads", threads)
    if comm is not None:
        raise ValueError(f"{function}: comm is not supported by the bubble yet; call it on one process")
    if not isinstance(check, bool):
        raise TypeError(f"{function}: check must be True or False, not {check!r}")
    with _shown(function, progress, "bubble") as show:
        core = _core.bubble_of_band(model, epsilon, threads, check, show)
    bubble = Bubble.__new__(Bubble)
    bubble._b = core
    bubble._shape = tuple(core.extents)
    return bubble


class Bubble:
    """chi0 at every q from the coefficients of r real frequencies.

    Attributes: rank; frequencies (the r real frequencies, energies) and times
    (the r times in [0, beta] at which chi0 was computed), float64 arrays;
    certificate, a dict: "epsilon" (as asked), "basis_epsilon", "rho_norm"
    (max_q of ||rho_q||_1), "bound" (the a-priori bound on chi0(q, tau)),
    "samples", "seed", "max_deviation" and where ("worst_q", "worst_m") against
    the exact zone sum, "max_abs" (the largest |chi0| sampled), "passed"."""

    rank = property(lambda self: self._b.rank)
    frequencies = property(lambda self: _np.array(self._b.frequencies))
    times = property(lambda self: _np.array(self._b.times))
    certificate = property(lambda self: self._b.certificate)
    shape = property(lambda self: self._shape, doc="the lattice's extents")

    def _frequencies(self, name, n):
        a = _np.asarray(n)
        if a.dtype == object or a.dtype.kind not in "iu":
            raise TypeError(f"lindhard.Bubble.{name}: n must be integers, not of dtype {a.dtype}")
        if a.ndim > 1:
            raise ValueError(f"lindhard.Bubble.{name}: n must be a scalar or 1-D, not shape {a.shape}")
        flat = _np.ascontiguousarray(a.reshape(-1), dtype=_np.int64)
        values = getattr(self._b, name)(flat)
        if a.ndim == 0:
            return values.reshape(self._shape)
        return values.reshape((len(flat),) + self._shape)

    def matsubara(self, n):
        """chi0(q, i nu_n), nu_n = 2 pi n/beta, any integer n (negative included)."""
        return self._frequencies("matsubara", n)

    def chi_spin(self, n):
        """chi_s = chi0/(1 - U chi0) at the bosonic indices n."""
        return self._frequencies("spin", n)

    def chi_charge(self, n):
        """chi_c = chi0/(1 + U chi0) at the bosonic indices n."""
        return self._frequencies("charge", n)

    def tau(self, t):
        """chi0(q, tau) (real) for 0 <= t <= beta: a scalar t gives the lattice's
        shape, a 1-D t (len(t), *lattice)."""
        a = _np.asarray(t, dtype=_np.float64)
        if a.ndim > 1:
            raise ValueError(f"lindhard.Bubble.tau: t must be a scalar or 1-D, not shape {a.shape}")
        rows = [self._b.tau(float(x)).reshape(self._shape) for x in a.reshape(-1)]
        return rows[0] if a.ndim == 0 else _np.stack(rows) if rows else _np.empty((0,) + self._shape)

    def equal_time(self):
        """chi0(q, tau = 0+) = (1/N) sum_k f_k (1 - f_(k+q)), the lattice's shape."""
        return self.tau(0.0)

    def __repr__(self):
        c = self.certificate
        return (f"lindhard.Bubble(shape={self._shape}, rank={self.rank}, epsilon={c['epsilon']:g}, "
                f"max_deviation={c['max_deviation']:.3g})")


def kept(bubble):
    """What a file keeps of a bubble to evaluate it again (docs/formats.md)."""
    r = bubble.rank
    return {
        "dlr_nodes": _np.array(bubble._b.nodes),
        "dlr_frequencies": bubble.frequencies,
        "dlr_times": bubble.times,
        "dlr_coefficients": bubble._b.coefficients.reshape((r,) + bubble.shape),
    }


class _Kept:
    """The core Bubble's evaluating methods on coefficients read from a file."""

    def __init__(self, result):
        self._nodes = _np.ascontiguousarray(result["dlr_nodes"], dtype=_np.float64)
        self._coefficients = _np.ascontiguousarray(result["dlr_coefficients"], dtype=_np.float64).reshape(-1)
        self._u = float(result.metadata["hubbard_u"])
        self.beta = float(result.metadata["beta"])
        self.rank = len(self._nodes)
        self.frequencies = _np.asarray(result["dlr_frequencies"], dtype=_np.float64)
        self.times = _np.asarray(result["dlr_times"], dtype=_np.float64)
        self.certificate = dict(result.metadata.get("certificate", {}))

    def _values(self, n, response):
        return _core.stored_bubble_matsubara(self._nodes, self.beta, self._coefficients, n, self._u, response)

    def matsubara(self, n):
        return self._values(n, 0)

    def spin(self, n):
        return self._values(n, 1)

    def charge(self, n):
        return self._values(n, 2)

    def tau(self, t):
        return _core.stored_bubble_tau(self._nodes, self.beta, self._coefficients, t)


class StoredBubble(Bubble):
    """A bubble read from a file (Result.bubble()): the methods and attributes
    of Bubble, evaluated from the kept coefficients to the bits the bubble
    itself gives."""

    def __init__(self, result):
        self._b = _Kept(result)
        self._shape = tuple(result["dlr_coefficients"].shape[1:])

    def __repr__(self):
        return f"lindhard.StoredBubble(shape={self._shape}, rank={self.rank})"
