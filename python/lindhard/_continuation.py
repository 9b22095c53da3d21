"""The continuations of Matsubara data to the real axis: the Pade continued
fraction and the causal Nevanlinna-Pick interpolation with its Weyl disk
(lindhard.pade, lindhard.nevanlinna)."""

import numpy as _np

from lindhard import _core
from lindhard._convert import array as _array
from lindhard._convert import integer as _int
from lindhard._convert import real as _real
from lindhard._convert import short as _short


class Pade:
    """The Pade continued fraction through the points (z_k, u_k):
    P(w) = a_0 / (1 + a_1 (w - z_0) / (1 + a_2 (w - z_1) / (... / (1 + a_{N-1} (w - z_{N-2}))))),
    coefficients by the Vidberg-Serene recursion, computed and evaluated in
    `precision` bits. Made by lindhard.pade(z, u, precision).

    Calling it on an array of w gives complex128 of w's shape (a scalar for a
    scalar). coefficients: a_0 .. a_{M-1} rounded to complex128 (M may be below
    N when the data are a rational function of lower degree);
    coefficients_text: each as the string "re im" with every digit of the
    working precision, so the exact coefficients of a high-precision fit are at
    hand without any multiprecision package. poles() and residues(): of the
    fraction as a rational function, in the working precision, rounded.
    """

    __slots__ = ("_c", "_z")

    def __init__(self, *args, **kwargs):
        raise TypeError("make a Pade fraction with lindhard.pade(z, u, precision)")

    @property
    def precision(self):
        """Bits of the working precision (53 is double)."""
        return self._c.precision

    @property
    def points(self):
        """The points z_k, complex128."""
        return self._z.copy()

    @property
    def coefficients(self):
        return self._c.coefficients()

    @property
    def coefficients_text(self):
        return [self._c.coefficient_text(k) for k in range(len(self._c.coefficients()))]

    def __len__(self):
        return len(self._c)

    def __call__(self, w):
        w = _array("lindhard.Pade", "w", w, _np.complex128)
        out = self._c.evaluate(w.reshape(-1)).reshape(w.shape)
        return out[()] if w.ndim == 0 else out

    def poles(self):
        """The roots of the fraction's denominator (sorted by real part, then
        imaginary part): its poles, unless a root of the numerator cancels one."""
        return self._c.poles()

    def residues(self):
        """The residue A(p)/B'(p) at each of poles()."""
        return self._c.residues()

    def causality_violations(self, w, tolerance=0.0):
        """Indices of the w (upper half-plane, Re w != 0) where Im P(w) has the
        sign a causal response of this library's convention cannot have
        (Im chi >= 0 for Re w > 0, <= 0 for Re w < 0), beyond tolerance."""
        f = "lindhard.Pade.causality_violations"
        w = _array(f, "w", w, _np.complex128).reshape(-1)
        return _core.causality_violations(w, self._c.evaluate(w), _real(f, "tolerance", tolerance))

    def __repr__(self):
        return f"<lindhard.Pade of {len(self)} points, {self.precision} bits>"


def pade(z, u, precision=53):
    """The Pade continued fraction through the points (z[k], u[k]) (1-D, of one
    length >= 1, finite, the z distinct), computed in `precision` bits: 53 is
    double, 64 long double, anything up to 4096 multiple precision (MPFR,
    present when lindhard.MULTIPRECISION is true; without it more than 64
    bits raise a ValueError that says how to build with it).
    Returns a callable lindhard.Pade. Raises lindhard.PadeBreakdown (a
    ValueError) when a coefficient comes out infinite or NaN at some level.
    """
    f = "lindhard.pade"
    z = _array(f, "z", z, _np.complex128)
    u = _array(f, "u", u, _np.complex128)
    precision = _int(f, "precision", precision)
    fraction = object.__new__(Pade)
    fraction._c = _core.PadeContinuation(z, u, precision)
    fraction._z = z.copy()
    return fraction


class Nevanlinna:
    """Nevanlinna-Pick interpolation of causal data with its Weyl disk.
    Made by lindhard.nevanlinna(z, values, statistics, precision_bits).

    Calling it on complex w (on or above the real axis; arrays of any shape,
    a scalar for a scalar) gives the interpolant of theta = 0: a causal
    function through the data. Every causal function through the data
    (within their error) lies, at each w, in the disk |x - centre(w)| <=
    radius(w); disk(w) gives both at once. The radius counts the data's own
    rounding (half an ulp of double each, or the errors given) carried to
    first order through the Schur recursion, and the evaluation's; it is inf
    where the data leave w undetermined. levels: the Schur levels the data
    determine in that precision (points beyond them add nothing at the data's
    precision).
    """

    __slots__ = ("_c", "_z", "_statistics")

    def __init__(self, *args, **kwargs):
        raise TypeError("make a Nevanlinna interpolation with lindhard.nevanlinna(z, values, statistics)")

    @property
    def precision(self):
        """Bits of the working precision (53 is double)."""
        return self._c.precision

    @property
    def statistics(self):
        return self._statistics

    @property
    def points(self):
        return self._z.copy()

    @property
    def levels(self):
        return self._c.levels

    def __len__(self):
        return len(self._c)

    def _evaluate(self, w):
        w = _array("lindhard.Nevanlinna", "w", w, _np.complex128)
        value, centre, radius = self._c.evaluate(w.reshape(-1))
        shape = lambda a: a.reshape(w.shape)[()] if w.ndim == 0 else a.reshape(w.shape)
        return shape(value), shape(centre), shape(radius)

    def __call__(self, w):
        return self._evaluate(w)[0]

    def centre(self, w):
        """The centre of the Weyl disk at w."""
        return self._evaluate(w)[1]

    def radius(self, w):
        """The radius of the Weyl disk at w (float64; inf if unbounded)."""
        return self._evaluate(w)[2]

    def disk(self, w):
        """(centre, radius) of the Weyl disk at w."""
        return self._evaluate(w)[1:]

    def __repr__(self):
        return (f"<lindhard.Nevanlinna ({self._statistics}) of {len(self)} points, {self.levels} levels, "
                f"{self.precision} bits>")


def nevanlinna(z, values, statistics="boson", precision_bits=128, errors=None):
    """Nevanlinna-Pick interpolation of causal data (1-D z and values of one
    length), computed in precision_bits (53: double, 64: long double, up to
    4096: MPFR). Returns a callable lindhard.Nevanlinna with .radius(w).

    statistics="boson": a response of this library's sign (Im chi(w) >= 0
    for Re w > 0 above the axis); z[0] must be 0 (chi(0)) and the other z
    distinct, above the real axis (i nu_1, i nu_2, ...). statistics="fermion":
    a Green's function (Im G <= 0 above the axis) at distinct z above the
    axis (i w_0, i w_1, ...). errors: absolute bounds on the values' errors
    (default: their rounding to double, 2^-53 |value|). Raises ValueError for
    data no causal function can pass through within their error (the Pick
    matrix is not positive semidefinite; the message names the first point
    that fails) and for malformed input.
    """
    f = "lindhard.nevanlinna"
    if not isinstance(statistics, str):
        raise TypeError(f"{f}: statistics must be 'boson' or 'fermion', not {_short(statistics)}")
    if statistics not in ("boson", "fermion"):
        raise ValueError(f"{f}: statistics must be 'boson' or 'fermion', not {statistics!r}")
    z = _array(f, "z", z, _np.complex128)
    values = _array(f, "values", values, _np.complex128)
    precision_bits = _int(f, "precision_bits", precision_bits)
    bounds = _np.zeros(0) if errors is None else _array(f, "errors", errors, _np.float64).reshape(-1)
    interpolation = object.__new__(Nevanlinna)
    interpolation._c = _core.NevanlinnaContinuation(z, values, statistics == "boson", precision_bits, bounds)
    interpolation._z = z.copy()
    interpolation._statistics = statistics
    return interpolation

