"""lindhard: Lindhard and RPA susceptibilities of the one-band Hubbard model
(the square lattice or any band table), its own radix-4 FFT and the Matsubara and lattice transforms, from numpy.

Every function returns new arrays and leaves its arguments unchanged. The
model's methods broadcast their arguments like numpy's own functions: scalars
in, a scalar out; arrays in, an array of the broadcast shape out. Arguments are
converted to float64 or complex128 only where numpy calls the cast safe;
anything else raises TypeError, and values outside a function's domain raise
ValueError, each naming the argument and the value. Long computations release
the interpreter's lock, so other Python threads run meanwhile, and Ctrl-C
stops them (KeyboardInterrupt) within a fraction of a second.

Conventions (README's conventions table): sign=-1 is exp(-2 pi i jk/N), which
is numpy.fft.fft; no transform normalises except where stated; chi0 carries no
sign in front and no spin factor, so chi_s = chi0 / (1 - U chi0).
"""

import warnings as _warnings

import numpy as _np

from lindhard import _core
from lindhard._choices import DEFAULT_DEGENERATE as _DEGENERATE
from lindhard._choices import RESPONSES as _RESPONSES
from lindhard._choices import degenerate_terms as _degenerate
from lindhard._convert import array as _array
from lindhard._convert import communicator as _communicator
from lindhard._convert import finite as _finite
from lindhard._convert import integer as _int
from lindhard._convert import real as _real
from lindhard._convert import short as _short
from lindhard._progress import shown as _shown
from lindhard._studies import gathered_points as _gathered_points
from lindhard._studies import static_grid_over as _static_grid_over
from lindhard._studies import sweep as _sweep
from lindhard._continuation import Pade, pade
from lindhard._transforms import (  # noqa: F401 (the package's own names)
    fourier_4,
    fourier_16,
    fourier_8x8,
    lattice_fourier,
    fermion_tau_to_freq,
    fermion_freq_to_tau,
    boson_tau_to_freq,
    boson_freq_to_tau,
    tau_to_freq,
    freq_to_tau,
    matsubara_frequencies,
    grid_momenta,
    high_symmetry_path,
)
from lindhard._fft import fft, fft2, fftn, ifft, ifft2, ifftn, irfft, irfft2, irfftn, rfft, rfft2, rfftn

__all__ = [
    "Model",
    "fft",
    "ifft",
    "fft2",
    "ifft2",
    "fftn",
    "ifftn",
    "rfft",
    "irfft",
    "rfft2",
    "irfft2",
    "rfftn",
    "irfftn",
    "fourier_4",
    "fourier_16",
    "fourier_8x8",
    "lattice_fourier",
    "fermion_tau_to_freq",
    "fermion_freq_to_tau",
    "boson_tau_to_freq",
    "boson_freq_to_tau",
]

__all__ += ["tau_to_freq", "freq_to_tau", "matsubara_frequencies"]

__all__ += ["grid_momenta", "high_symmetry_path"]

__version__ = _core.__version__

# Python's own numbers take the scalar path: one call with no arrays.
_REAL_TYPES = (float, int)
_COMPLEX_TYPES = (float, int, complex)


def _scalars(reals, complexes=()):
    """The arguments as float and complex when all are Python numbers (numpy's
    float64 and complex128 scalars are such), else None."""
    if all(isinstance(v, _REAL_TYPES) for v in reals) and all(isinstance(v, _COMPLEX_TYPES) for v in complexes):
        try:
            return [float(v) for v in reals] + [complex(v) for v in complexes]
        except OverflowError:
            return None  # the array path reports it
    return None


def _broadcast(function, kernel, arguments):
    """kernel over arguments = [(name, value, dtype), ...] broadcast together.

    The kernel receives 1-D arrays of one length and returns one; the result
    takes the broadcast shape, and a 0-d result becomes a scalar.
    """
    arrays = [_array(function, name, value, dtype) for name, value, dtype in arguments]
    shape = arrays[0].shape
    if any(a.shape != shape for a in arrays):
        try:
            shape = _np.broadcast_shapes(*(a.shape for a in arrays))
        except ValueError:
            shapes = ", ".join(f"{name} {a.shape}" for (name, _, _), a in zip(arguments, arrays))
            raise ValueError(f"{function}: shapes do not broadcast together: {shapes}") from None
    # C-contiguous already; a broadcast view becomes a contiguous copy.
    flat = [(a if a.shape == shape else _np.broadcast_to(a, shape)).reshape(-1) for a in arrays]
    result = kernel(*flat).reshape(shape)
    return result[()] if result.ndim == 0 else result


# Transforms. fft and fft2 act on the last axis (axes) of arrays of any rank,
# as numpy's do.


# The model.

_FIELDS = (
    "lattice_size",
    "beta",
    "hubbard_u",
    "hopping",
    "next_hopping",
    "energy_offset",
    "chemical_potential",
)


# The library's defaults, read from it rather than written again here: the
# built-in model's parameters and the degenerate terms of its static response.
_LIBRARY = _core.default_parameters()


_PAST_INSTABILITY = {
    "chi_spin": ("spin", "1 - U chi0 <= 0"),
    "chi_charge": ("charge", "1 + U chi0 <= 0"),
}


def _warn_past_instability(function, name, hubbard_u, values, static):
    """A RuntimeWarning when a static value of an RPA response lies past its
    instability; static marks (broadcasting over values) where z = 0."""
    if name not in _PAST_INSTABILITY or not _np.any(static):
        return
    # At z = 0 chi0 is real and non-negative (each term is [f(a) - f(b)] / (b - a)
    # with f decreasing, or -f' >= 0), so chi0 / (1 -+ U chi0) is negative
    # exactly where the denominator is, and not finite where it is zero.
    values = _np.asarray(values)
    static = _np.broadcast_to(static, values.shape)
    past = static & ~(_np.isfinite(values) & (values.real >= 0))
    count = int(_np.count_nonzero(past))
    if count:
        channel, criterion = _PAST_INSTABILITY[name]
        _warnings.warn(
            f"{function}: the static RPA {channel} response is past its instability ({criterion}) "
            f"at {count} of {int(_np.count_nonzero(static))} static values (U = {hubbard_u!r}); "
            "it is not a physical response there",
            RuntimeWarning,
            stacklevel=4,
        )


class _ClassOrInstance:
    """A method that is one thing on the class and another on an instance:
    Model.at_density(n, **parameters) makes a model, model.at_density(n)
    solves one."""

    def __init__(self, on_class, on_instance):
        self._on_class, self._on_instance = on_class, on_instance
        self.__doc__ = on_instance.__doc__

    def __get__(self, instance, owner):
        if instance is None:
            return self._on_class.__get__(None, owner)
        return self._on_instance.__get__(instance, owner)


def _no_closed_form(function):
    raise ValueError(
        f"{function}: this model is a band table, which holds eps(k) at its own momenta only; eps at any k, "
        "chi0 at an off-grid q and G0 need the square lattice's closed form (lindhard.Model(lattice_size=...)). "
        "On a table use chi0_at(index, z) or the grids"
    )


class Model:
    """The one-band Hubbard model: a band table with beta, U and mu.

    Two ways to build it, one class:

    Model(lattice_size=L, beta=..., hubbard_u=..., hopping=t,
    next_hopping=t', energy_offset=..., chemical_potential=mu) is the square
    lattice, band eps(k) = 2t (cos kx + cos ky) + 4t' cos kx cos ky + offset -
    mu on the momenta k = (i, j) 2 pi/L. The defaults are the library's
    built-in model, whose results the methods reproduce bit for bit (with
    degenerate="drop", the built-in routines' rule at z = 0).

    Model(band=energies, beta=..., hubbard_u=..., chemical_potential=...) is
    any one-band table: energies a real array of 2 or 3 dimensions, element
    [i, j(, l)] the band at k = 2 pi (i/L1, j/L2(, l/L3)), its own offset
    included (the square lattice's own parameters are refused beside it).

    Both have the same methods. The grids are shaped (frequencies, *shape)
    for a 1-D z and shape for a scalar z, element [..., i, j(, l)] at
    q = 2 pi (i/L1, j/L2(, l/L3)); momenta in results are these components
    2 pi i_d/L_d (on the square lattice (i, j) 2 pi/L). What needs the closed
    form -- band_energy and green_function at any k, chi0, chi_spin and
    chi_charge at any q, continued_chi0 -- raises ValueError on a table
    saying so; chi0_at(index, z) gives chi0 at a q of the table.

    The parameters are read-only attributes (lattice_size, hopping,
    next_hopping and energy_offset only on the square lattice; band and shape
    on both); replace(...) gives a model with some of them changed. Invalid
    values (not finite, lattice_size outside 1 .. 32768, beta <= 0) raise
    ValueError naming the field and the value.
    """

    __slots__ = ("_p", "_table")

    def __new__(cls, *args, band=None, **parameters):
        if band is None:
            return super().__new__(cls)
        from . import _band

        model = super().__new__(cls)
        model._p = None
        model._table = _band.make(args, band, parameters)
        return model

    def __init__(
        self,
        lattice_size=_LIBRARY.lattice_size,
        beta=_LIBRARY.beta,
        hubbard_u=_LIBRARY.hubbard_u,
        hopping=_LIBRARY.hopping,
        next_hopping=_LIBRARY.next_hopping,
        energy_offset=_LIBRARY.energy_offset,
        chemical_potential=_LIBRARY.chemical_potential,
        *,
        band=None,
    ):
        if band is not None:
            return  # made by __new__
        f = "lindhard.Model"
        self._p = _core.Parameters(
            lattice_size=_int(f, "lattice_size", lattice_size),
            beta=_real(f, "beta", beta),
            hubbard_u=_real(f, "hubbard_u", hubbard_u),
            hopping=_real(f, "hopping", hopping),
            next_hopping=_real(f, "next_hopping", next_hopping),
            energy_offset=_real(f, "energy_offset", energy_offset),
            chemical_potential=_real(f, "chemical_potential", chemical_potential),
        )
        self._table = None  # tabulated when first needed

    @classmethod
    def _from_parameters(cls, parameters):
        model = cls.__new__(cls)
        model._p = parameters
        model._table = None
        return model

    @classmethod
    def _from_table(cls, table):
        model = cls.__new__(cls)
        model._p = None
        model._table = table
        return model

    @property
    def _m(self):
        """The library's model: the table, with beta, U and mu."""
        if self._table is None:
            self._table = _core.band_model(self._p)
        return self._table

    def _square(self, function):
        if self._p is None:
            _no_closed_form(function)
        return self._p

    @classmethod
    def _make_at_density(cls, n, **parameters):
        f = "lindhard.Model.at_density"
        if "chemical_potential" in parameters:
            raise TypeError(f"{f}: chemical_potential is what at_density solves for; do not pass it")
        return cls(**parameters).at_density(n)

    def _solve_density(self, n):
        """This model with the chemical potential that gives n electrons per
        site and spin (0 < n < 1; half filling is 0.5), to |density - n| <=
        1e-12. On the class, Model.at_density(n, **parameters) is the model
        with those parameters at that filling."""
        f = "lindhard.Model.at_density"
        # The library refuses an n outside (0, 1), naming it density.
        solved = _core.at_density(self._m, _real(f, "n", n))
        if self._p is None:
            return Model._from_table(solved)
        return self.replace(chemical_potential=solved.chemical_potential)

    at_density = _ClassOrInstance(_make_at_density, _solve_density)

    def replace(self, **changes):
        """A model with the given parameters changed and the others kept (on a
        band table: beta, hubbard_u and chemical_potential)."""
        f = "lindhard.Model.replace"
        if self._p is None:
            fields = ("beta", "hubbard_u", "chemical_potential")
            unknown = sorted(set(changes) - set(fields))
            if unknown:
                raise TypeError(f"{f}: unknown parameter {unknown[0]!r} of a model on a band table")
            values = {name: getattr(self, name) for name in fields}
            values.update({name: _real(f, name, value) for name, value in changes.items()})
            return Model._from_table(self._m.replace(values["beta"], values["hubbard_u"], values["chemical_potential"]))
        unknown = set(changes) - set(_FIELDS)
        if unknown:
            raise TypeError(f"{f}: unknown parameter {sorted(unknown)[0]!r}")
        values = {name: getattr(self, name) for name in _FIELDS}
        values.update(changes)
        return Model(**values)

    def _field(name, doc):
        def get(self):
            if self._p is None:
                raise AttributeError(f"lindhard.Model: a model on a band table has no {name}")
            return getattr(self._p, name)

        return property(get, doc=doc)

    lattice_size = _field("lattice_size", "L, sites along one axis (square lattice)")
    hopping = _field("hopping", "t, nearest neighbours (square lattice)")
    next_hopping = _field("next_hopping", "t', diagonal neighbours (square lattice)")
    energy_offset = _field("energy_offset", "constant added to every band energy (square lattice)")
    del _field
    beta = property(lambda self: (self._p or self._m).beta, doc="inverse temperature 1/T")
    hubbard_u = property(lambda self: (self._p or self._m).hubbard_u, doc="U of the RPA responses")
    chemical_potential = property(
        lambda self: (self._p or self._m).chemical_potential, doc="mu, subtracted from every energy"
    )
    band = property(lambda self: self._m.energies, doc="the table of band energies without mu (a copy)")
    shape = property(lambda self: tuple(self._m.extents), doc="(L1, L2) or (L1, L2, L3); (L, L) on the square lattice")

    def _key(self):
        return tuple(getattr(self, name) for name in _FIELDS)

    def __repr__(self):
        if self._p is None:
            return (
                f"lindhard.Model(band=<table of shape {self.shape}>, beta={self.beta!r}, "
                f"hubbard_u={self.hubbard_u!r}, chemical_potential={self.chemical_potential!r})"
            )
        return "lindhard.Model(" + ", ".join(f"{name}={getattr(self, name)!r}" for name in _FIELDS) + ")"

    def __eq__(self, other):
        if not isinstance(other, Model):
            return NotImplemented
        if (self._p is None) != (other._p is None):
            return False
        return self._m == other._m if self._p is None else self._key() == other._key()

    def __hash__(self):
        if self._p is None:
            raise TypeError("unhashable: lindhard.Model on a band table")
        return hash(self._key())

    def __reduce__(self):
        if self._p is None:
            return (_model_on_band, (self.band, self.beta, self.hubbard_u, self.chemical_potential))
        return (Model, self._key())

    # Pointwise functions.

    def band_energy(self, kx, ky):
        """eps(k) at the momenta (kx, ky), which broadcast together (square lattice)."""
        p = self._square("lindhard.Model.band_energy")
        _finite("lindhard.Model.band_energy", "kx", kx)
        _finite("lindhard.Model.band_energy", "ky", ky)
        scalars = _scalars((kx, ky))
        if scalars is not None:
            return _core.band_energy_scalar(p, *scalars)
        return _broadcast(
            "lindhard.Model.band_energy",
            lambda x, y: _core.band_energy(p, x, y),
            [("kx", kx, _np.float64), ("ky", ky, _np.float64)],
        )

    def fermi_function(self, e):
        """1 / (exp(beta e) + 1) at the energies e."""
        p = self._p if self._p is not None else _core.Parameters(
            lattice_size=1, beta=self.beta, hubbard_u=0.0, hopping=0.0, next_hopping=0.0, energy_offset=0.0,
            chemical_potential=0.0,
        )
        scalars = _scalars((e,))
        if scalars is not None:
            return _core.fermi_function_scalar(p, *scalars)
        return _broadcast(
            "lindhard.Model.fermi_function",
            lambda x: _core.fermi_function(p, x),
            [("e", e, _np.float64)],
        )

    def green_function(self, kx, ky, z):
        """G0(k, z) = 1 / (z - eps(k)); a zero divisor gives a non-finite value (square lattice)."""
        p = self._square("lindhard.Model.green_function")
        for name, value in (("kx", kx), ("ky", ky), ("z", z)):
            _finite("lindhard.Model.green_function", name, value)
        scalars = _scalars((kx, ky), (z,))
        if scalars is not None:
            return _core.green_function_scalar(p, *scalars)
        return _broadcast(
            "lindhard.Model.green_function",
            lambda x, y, w: _core.green_function(p, x, y, w),
            [("kx", kx, _np.float64), ("ky", ky, _np.float64), ("z", z, _np.complex128)],
        )

    def _response(self, name, qx, qy, z, degenerate):
        f = f"lindhard.Model.{name}"
        p = self._square(f)
        terms = _degenerate(f, degenerate)
        response = _RESPONSES[name]
        for argument, value in (("qx", qx), ("qy", qy), ("z", z)):
            _finite(f, argument, value)
        scalars = _scalars((qx, qy), (z,))
        if scalars is not None:
            values = _core.response_scalar(p, *scalars, response, terms)
            static = scalars[2] == 0
        else:
            values = _broadcast(
                f,
                lambda x, y, w: _core.response(p, x, y, w, response, terms),
                [("qx", qx, _np.float64), ("qy", qy, _np.float64), ("z", z, _np.complex128)],
            )
            static = _np.asarray(z) == 0
        _warn_past_instability(f, name, self.hubbard_u, values, static)
        return values

    def chi0(self, qx, qy, z, degenerate=_DEGENERATE):
        """The Lindhard bubble chi0(q, z) = (1/L^2) sum_k [f(eps(k+q)) - f(eps(k))] / (z - eps(k+q) + eps(k))
        at any q (square lattice; on a table, chi0_at).

        z is any complex frequency: i nu_m = 2 pi i m / beta on the imaginary
        axis, omega + i delta just above the real one. degenerate="limit" (the
        default, the library's) takes a term whose two energies agree at z = 0
        at its limit -f'(eps): the physical static response, the one the
        Stoner criterion needs. degenerate="drop" skips a term whose
        denominator is exactly zero, the rule of the original fixed-size
        routines. Away from z = 0 the two agree.
        """
        return self._response("chi0", qx, qy, z, degenerate)

    def chi_spin(self, qx, qy, z, degenerate=_DEGENERATE):
        """The RPA spin response chi0 / (1 - U chi0). A RuntimeWarning says
        when a static value (z = 0) lies past the instability, 1 - U chi0 <= 0."""
        return self._response("chi_spin", qx, qy, z, degenerate)

    def chi_charge(self, qx, qy, z, degenerate=_DEGENERATE):
        """The RPA charge response chi0 / (1 + U chi0). A RuntimeWarning says
        when a static value (z = 0) lies past the instability, 1 + U chi0 <= 0."""
        return self._response("chi_charge", qx, qy, z, degenerate)

    def chi0_at(self, index, z, degenerate=_DEGENERATE):
        """chi0 at the one q = 2 pi (index[0]/L1, ...) of the table (on the
        square lattice (i, j) 2 pi/L), indices modulo the extents:
        chi0_grid's value there, bit for bit. The indices are integers (a
        float such as pi is refused with TypeError, never truncated); z is a
        scalar or an array, the result of z's shape."""
        f = "lindhard.Model.chi0_at"
        try:
            entries = list(index)
        except TypeError:
            raise TypeError(f"{f}: index must be a sequence of integers, not {_short(index)}") from None
        index = tuple(_int(f, "index", i) for i in entries)
        if len(index) != len(self.shape):
            raise ValueError(f"{f}: index {index} has {len(index)} entries for a table of shape {self.shape}")
        terms = _degenerate(f, degenerate)
        zs = _finite(f, "z", _array(f, "z", z, _np.complex128))
        values = _np.empty(zs.shape, dtype=_np.complex128)
        for n, w in enumerate(zs.reshape(-1)):
            values.reshape(-1)[n] = _core.band_response_at(self._m, list(index), complex(w), _RESPONSES["chi0"], terms)
        return complex(values) if zs.ndim == 0 else values

    def density(self):
        """Electrons per site and spin, (1/N) sum_k f(eps(k) - mu); half filling is 0.5."""
        return _core.density(self._m)

    def tpsc(self, density=None, epsilon=1e-12, progress=False):
        """The two-particle self-consistent approximation of this model (its U,
        beta and band): U_sp and U_ch from the local spin and charge sum rules
        with U_sp = 4 U D / n^2, then the self-energy (level 2). density is
        electrons per site, both spins, in (0, 2); None keeps the model's
        chemical potential. Every frequency sum goes through the compact
        imaginary-time basis at tolerance epsilon. The result has
        spin_vertex, charge_vertex, double_occupancy, chemical_potential
        (mu1), chemical_potential_level2 (mu2), trace_sigma_g1,
        trace_sigma_g2, spin_correlation_length, sum_rule_residuals, and
        chi_spin(m), chi_charge(m), self_energy(n): (L, L) arrays at the
        bosonic index m or the fermionic index n. U <= 0, a density outside
        (0, 2) or a case without a root raise ValueError. progress=True shows
        a bar as in chi0_grid, of the bubble, most of the work."""
        f = "lindhard.Model.tpsc"
        if density is not None:
            density = _real(f, "density", density)
        epsilon = _real(f, "epsilon", epsilon)
        with _shown(f, progress, "tpsc bubble") as show:
            return _core.tpsc(self._p, density, epsilon, show)

    # The whole zone.

    def _grid(self, name, z, degenerate, threads, comm, progress):
        f = f"lindhard.Model.{name}_grid"
        terms = _degenerate(f, degenerate)
        threads = _int(f, "threads", threads)
        z = _array(f, "z", z, _np.complex128)
        if z.ndim > 1:
            raise ValueError(f"{f}: z must be a scalar or 1-D, not of shape {z.shape}")
        _finite(f, "z", z)
        _communicator(f, comm)
        model = self._m
        if comm is None:
            with _shown(f, progress, f"{name} grid") as show:
                grid = _core.response_grid(model, z.reshape(-1), _RESPONSES[name], terms, threads, show)
        else:
            if progress:
                raise ValueError(f"{f}: progress=True is for one process; with comm= the ranks share the work")
            points = _gathered_points(f, comm, model, z.reshape(-1), terms, threads, everywhere=False)
            if points is None:
                return None
            grid = _core.assemble_grid(model, points, _RESPONSES[name])
        static = (z.reshape(-1) == 0).reshape((-1,) + (1,) * (grid.ndim - 1))
        _warn_past_instability(f, name, self.hubbard_u, grid, static)
        return grid[0] if z.ndim == 0 else grid

    def chi0_grid(self, z, degenerate=_DEGENERATE, threads=0, comm=None, progress=False):
        """chi0 at every q of the table: complex128 of shape `shape` for a
        scalar z, (len(z), *shape) for a 1-D z, element [..., i, j(, l)] at
        q = 2 pi (i/L1, j/L2(, l/L3)) -- on the square lattice (L, L), q =
        (i, j) 2 pi/L. The square lattice's band is tabulated so that
        symmetry-related energies are equal bit for bit, and so are the values
        at symmetry-related q (the square's symmetries are used wherever a
        table has them, bit for bit); values agree with chi0() to rounding
        away from degenerate terms (model/grid.hpp). degenerate as in chi0; q
        values: grid_momenta(L). threads=0 uses every core; the result is the
        same whatever the count. Ctrl-C stops the computation within a
        fraction of a second (KeyboardInterrupt), its threads ended.

        comm, an mpi4py communicator, spreads the work over its ranks (every
        rank calls with the same arguments): the grid is returned on rank 0,
        None on the others, with the bits of one process.

        progress=True shows a bar on standard error as the work goes (tqdm,
        imported only then; ImportError without it).
        """
        return self._grid("chi0", z, degenerate, threads, comm, progress)

    def bubble(self, epsilon=1e-12, threads=0, comm=None, check=True, progress=False):
        """The bubble at every q and every bosonic frequency at once, through
        the compact imaginary-time basis at tolerance epsilon, certified
        against the exact zone sum at 256 sampled (q, m): a lindhard.Bubble.
        Raises RuntimeError naming the worst point when the sampled deviation
        exceeds 10 epsilon max|chi0|, unless check=False; MemoryError before
        any work when the coefficients could not fit in memory. progress=True
        shows a bar as in chi0_grid."""
        from lindhard import _bubble

        return _bubble.make("lindhard.Model.bubble", self._m, epsilon, threads, comm, check, progress)

    def chi_spin_grid(self, z, degenerate=_DEGENERATE, threads=0, comm=None, progress=False):
        """chi_s over the zone, laid out as chi0_grid; warns as chi_spin does."""
        return self._grid("chi_spin", z, degenerate, threads, comm, progress)

    def chi_charge_grid(self, z, degenerate=_DEGENERATE, threads=0, comm=None, progress=False):
        """chi_c over the zone, laid out as chi0_grid; warns as chi_charge does."""
        return self._grid("chi_charge", z, degenerate, threads, comm, progress)

    # The instability.

    def leading_instability(self, threads=0, *, beta=None, density=None, comm=None):
        """(u_c, q*): the wave vector q* maximising the static chi0(q, 0)
        (degenerate terms at their limit), one momentum per axis ((qx, qy) on
        the square lattice), and the critical interaction u_c = 1 / chi0(q*, 0)
        of the spin channel at this temperature and filling. The model's own
        hubbard_u is not used. beta replaces the model's; density
        (0 < density < 1) replaces its chemical potential by the one giving
        that filling at that beta.

        beta and density may be arrays: they broadcast together, and the study
        is made for each element (a sweep), u_c and each component of q* coming
        back as float64 arrays of the broadcast shape. comm (mpi4py) spreads
        the grid over its ranks; every rank gets the result. Ctrl-C stops it
        (KeyboardInterrupt) within a fraction of a second."""
        f = "lindhard.Model.leading_instability"
        threads = _int(f, "threads", threads)
        _communicator(f, comm)

        def study(beta, density):
            m = self._m if beta is None else self.replace(beta=beta)._m
            if density is not None:
                m = _core.at_density(m, density)
            if comm is None:
                return _core.leading_instability(m, threads)
            return _core.leading_instability_with(m, _static_grid_over(f, comm, threads))

        return _sweep(f, study, [("beta", beta), ("density", density)], len(self.shape))

    def ordering_temperature(self, hubbard_u=None, minimum_temperature=1e-3, density=None, threads=0, comm=None):
        """(t_star, q*): the highest temperature at which
        U max_q chi0(q, 0; T) = 1, with U = hubbard_u (the model's by default)
        and the model's band, and the ordering wave vector there (one momentum
        per axis); None when the paramagnet is stable down to
        minimum_temperature. The model's beta is not used. The chemical
        potential is the model's at every temperature, or, with density given
        (0 < density < 1), solved at every temperature for that filling.

        hubbard_u and density may be arrays: they broadcast together, and the
        search is made for each element (a sweep, T*(U) for instance), t_star
        and each component of q* coming back as float64 arrays of the
        broadcast shape, NaN where the paramagnet is stable. comm (mpi4py)
        spreads each grid of the search over its ranks; every rank gets the
        result. Ctrl-C stops it (KeyboardInterrupt) within a fraction of a
        second."""
        f = "lindhard.Model.ordering_temperature"
        minimum_temperature = _real(f, "minimum_temperature", minimum_temperature)
        threads = _int(f, "threads", threads)
        _communicator(f, comm)

        def study(hubbard_u, density):
            m = self._m if hubbard_u is None else self.replace(hubbard_u=hubbard_u)._m
            if comm is None:
                return _core.ordering_temperature(m, minimum_temperature, density, threads)
            return _core.ordering_temperature_with(m, minimum_temperature, density, _static_grid_over(f, comm, threads))

        return _sweep(f, study, [("hubbard_u", hubbard_u), ("density", density)], len(self.shape))

    def continued_chi0(self, qx, qy, w, n_points=32, precision=256, full_output=False, method="pade"):
        """chi0(q, w) continued from the Matsubara axis (square lattice): chi0 at the bosonic
        frequencies i nu_1 .. i nu_{n_points} (nu_m = 2 pi m/beta) summed in
        `precision` bits (53: double, 64: long double, more: MPFR, present
        when lindhard.MULTIPRECISION is true, a ValueError otherwise), fitted
        by the n_points-point Pade continued fraction in the same precision,
        and evaluated at the complex frequencies w (for the real axis,
        w = omega + 1j * delta with delta > 0). Returns complex128 of w's shape.

        The data carry the fit's precision because the fraction's coefficients
        lose digits geometrically with n_points: from data in double the
        continuation of many points is wrong however it is fitted.
        With full_output=True, returns (continued, details), details holding
        the exact chi0 at w ("exact", the same lattice sum in long double),
        "max_error", "l1_error" (the trapezoidal integral of |continued -
        exact| over Re w, in the order of Re w), "coefficient_count",
        "causality_violations" (the indices into w, flattened, where Im of
        the continuation has the sign no causal response has there; see
        Pade.causality_violations) and "precision" (the bits used).
        Raises lindhard.PadeBreakdown (a ValueError) when the recursion breaks
        down in that precision.

        method="nevanlinna": Nevanlinna-Pick interpolation instead (see
        lindhard.nevanlinna), of chi0(q, 0) and the same n_points values, all
        summed in `precision` bits with a bound on their error; the result is
        the interpolant of theta = 0 (causal by construction), and details
        also hold "centre" and "radius" (the Weyl disk at each w, which every
        causal function through the data within their error lies in; radius
        inf where the data leave w undetermined), "max_radius", and
        "outside_disk" (indices where the exact chi0 lies outside the disk by
        more than its own rounding: empty unless something is wrong);
        "coefficient_count" is then the number of Schur levels the data
        determine. w must lie on or above the real axis; data that fail the
        Pick test raise ValueError.
        """
        f = "lindhard.Model.continued_chi0"
        p = self._square(f)
        qx, qy = _finite(f, "qx", _real(f, "qx", qx)), _finite(f, "qy", _real(f, "qy", qy))
        n_points = _int(f, "n_points", n_points)
        precision = _int(f, "precision", precision)
        if not isinstance(method, str):
            raise TypeError(f"{f}: method must be 'pade' or 'nevanlinna', not {_short(method)}")
        if method not in ("pade", "nevanlinna"):
            raise ValueError(f"{f}: method must be 'pade' or 'nevanlinna', not {method!r}")
        w = _finite(f, "w", _array(f, "w", w, _np.complex128))
        if method == "pade":
            continued, exact, max_error, l1_error, count, violations, bits = _core.continued_chi0(
                p, qx, qy, n_points, precision, w.reshape(-1)
            )
        else:
            (continued, exact, max_error, l1_error, count, violations, bits, centre, radius, max_radius,
             outside) = _core.nevanlinna_chi0(p, qx, qy, n_points, precision, w.reshape(-1))
        continued = continued.reshape(w.shape)
        result = continued[()] if w.ndim == 0 else continued
        if not full_output:
            return result
        exact = exact.reshape(w.shape)
        details = {
            "exact": exact[()] if w.ndim == 0 else exact,
            "max_error": max_error,
            "l1_error": l1_error,
            "coefficient_count": count,
            "causality_violations": violations,
            "precision": bits,
            "method": method,
        }
        if method == "nevanlinna":
            centre, radius = centre.reshape(w.shape), radius.reshape(w.shape)
            details["centre"] = centre[()] if w.ndim == 0 else centre
            details["radius"] = radius[()] if w.ndim == 0 else radius
            details["max_radius"] = max_radius
            details["outside_disk"] = outside
        return result, details


def _model_on_band(band, beta, hubbard_u, chemical_potential):
    return Model(band=band, beta=beta, hubbard_u=hubbard_u, chemical_potential=chemical_potential)


# Shown as the package's own (help, repr of the class).
Pade.__module__ = pade.__module__ = __name__
__all__ += ["pade", "Pade"]
if hasattr(_core, "NevanlinnaContinuation"):
    from lindhard._continuation import Nevanlinna, nevanlinna  # noqa: E402

    Nevanlinna.__module__ = nevanlinna.__module__ = __name__
    __all__ += ["nevanlinna", "Nevanlinna"]
# (without the multiprecision library, MPFR, there is no Nevanlinna continuation)
PadeBreakdown = _core.PadeBreakdown
MULTIPRECISION = _core.MULTIPRECISION
__all__ += ["PadeBreakdown", "MULTIPRECISION"]

from lindhard._files import Result, grid_result, load, save  # noqa: E402
from lindhard._results import *  # noqa: E402,F403 (a builder per kind of result: _results.__all__)

__all__ += ["Result", "grid_result", "load", "save"] + _results.__all__  # noqa: F405
