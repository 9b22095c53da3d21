"""The one-band Hubbard model on a band given as a table: what
lindhard.Model(band=energies, ...) returns.

energies is a real array of 2 or 3 dimensions, element [i, j] (or [i, j, l])
the band at the reduced momenta k = 2 pi (i/L1, j/L2(, l/L3)), its own offset
included; k + q is read at index (i + i_q) mod L1, ... . The chemical
potential mu is subtracted from every energy. The square lattice's built-in
band given as its table gives the built-in model's bits (lindhard/model/band.hpp).
"""

import numpy as _np

from . import _core
from ._choices import DEFAULT_DEGENERATE as _DEGENERATE
from ._choices import RESPONSES as _RESPONSES
from ._choices import degenerate_terms as _degenerate
from ._convert import array as _array
from ._convert import integer as _int
from ._convert import real as _real
from ._convert import short as _short

# The square lattice's own parameters, which the table replaces.
_SQUARE_ONLY = ("lattice_size", "hopping", "next_hopping", "energy_offset")
_FIELDS = ("beta", "hubbard_u", "chemical_potential")


def _energies(function, band):
    try:
        a = _np.asarray(band)
    except (ValueError, TypeError) as error:
        raise ValueError(f"{function}: band is not an array of numbers: {error}") from None
    if a.dtype == object or a.dtype.kind not in "iuf":
        raise TypeError(f"{function}: band must be a real array, not of dtype {a.dtype}")
    if a.ndim not in (2, 3):
        raise ValueError(f"{function}: band must have 2 or 3 dimensions, not shape {a.shape}")
    return _np.ascontiguousarray(a, dtype=_np.float64)


def make(args, band, parameters):
    """lindhard.Model(band=..., beta=..., hubbard_u=..., chemical_potential=...)."""
    f = "lindhard.Model"
    square = [name for name in _SQUARE_ONLY if name in parameters]
    if square:
        raise ValueError(
            f"{f}: band= replaces the square lattice's own parameters; do not pass {', '.join(square)} beside it"
        )
    if args:
        raise TypeError(f"{f}: with band=, pass beta, hubbard_u and chemical_potential by name")
    unknown = sorted(set(parameters) - set(_FIELDS))
    if unknown:
        raise TypeError(f"{f}: unknown parameter {unknown[0]!r}")
    values = {name: getattr(_core.default_parameters(), name) for name in _FIELDS}
    values.update({name: _real(f, name, value) for name, value in parameters.items()})
    model = BandModel.__new__(BandModel)
    model._m = _core.BandModel(_energies(f, band), values["beta"], values["hubbard_u"], values["chemical_potential"])
    return model


class BandModel:
    """The one-band Hubbard model on a band table (see lindhard.Model(band=...)).

    Read-only attributes: band (a copy of the table), shape, beta, hubbard_u,
    chemical_potential; replace(...) changes beta, hubbard_u or
    chemical_potential. The grids are shaped (frequencies, *band.shape) for
    a 1-D z and band.shape for a scalar z, element [..., i, j(, l)] at
    q = 2 pi (i/L1, j/L2(, l/L3)). Momenta in results are these reduced
    components 2 pi i_d/L_d.
    """

    __slots__ = ("_m",)

    band = property(lambda self: self._m.energies, doc="the table of band energies (a copy)")
    shape = property(lambda self: tuple(self._m.extents), doc="(L1, L2) or (L1, L2, L3)")
    beta = property(lambda self: self._m.beta, doc="inverse temperature 1/T")
    hubbard_u = property(lambda self: self._m.hubbard_u, doc="U of the RPA responses")
    chemical_potential = property(lambda self: self._m.chemical_potential, doc="mu, subtracted from every energy")

    def _with(self, core):
        model = BandModel.__new__(BandModel)
        model._m = core
        return model

    def replace(self, **changes):
        """A model on the same table with beta, hubbard_u or chemical_potential changed."""
        f = "lindhard.Model.replace"
        unknown = sorted(set(changes) - set(_FIELDS))
        if unknown:
            raise TypeError(f"{f}: unknown parameter {unknown[0]!r} of a model on a band table")
        values = {name: getattr(self, name) for name in _FIELDS}
        values.update({name: _real(f, name, value) for name, value in changes.items()})
        return self._with(self._m.replace(values["beta"], values["hubbard_u"], values["chemical_potential"]))

    def __repr__(self):
        return (
            f"lindhard.Model(band=<table of shape {self.shape}>, beta={self.beta!r}, "
            f"hubbard_u={self.hubbard_u!r}, chemical_potential={self.chemical_potential!r})"
        )

    def __eq__(self, other):
        return self._m == other._m if isinstance(other, BandModel) else NotImplemented

    __hash__ = None

    def density(self):
        """Electrons per site and spin, (1/N) sum_k f(eps(k) - mu); half filling is 0.5."""
        return _core.band_density(self._m)

    def at_density(self, n):
        """This model with the chemical potential that gives n electrons per
        site and spin (0 < n < 1), to |density - n| <= 1e-12."""
        f = "lindhard.Model.at_density"
        # The library refuses an n outside (0, 1), naming it density.
        return self._with(_core.band_at_density(self._m, _real(f, "n", n)))

    def _grid(self, name, z, degenerate, threads):
        f = f"lindhard.Model.{name}_grid"
        terms = _degenerate(f, degenerate)
        threads = _int(f, "threads", threads)
        z = _np.asarray(z)
        if z.dtype == object or z.dtype.kind not in "iufc":
            raise TypeError(f"{f}: z must be a number or an array of numbers, not of dtype {z.dtype}")
        if z.ndim > 1:
            raise ValueError(f"{f}: z must be a scalar or 1-D, not of shape {z.shape}")
        zs = _np.ascontiguousarray(z.reshape(-1), dtype=_np.complex128)
        grid = _core.band_response_grid(self._m, zs, _RESPONSES[name], terms, threads)
        return grid[0] if z.ndim == 0 else grid

    def chi0_grid(self, z, degenerate=_DEGENERATE, threads=0):
        """chi0 at every q of the table, for a scalar or 1-D z: complex128 of
        shape band.shape or (len(z), *band.shape). degenerate="limit" takes
        the limit -f'(eps) of a term whose denominator vanishes at z = 0 (the
        static response), "drop" skips it. The square's symmetries are used
        where the table has them, bit for bit; threads=0 uses every core and
        the count never changes the result."""
        return self._grid("chi0", z, degenerate, threads)

    def chi_spin_grid(self, z, degenerate=_DEGENERATE, threads=0):
        """chi_s = chi0 / (1 - U chi0) over the table's q, laid out as chi0_grid."""
        return self._grid("chi_spin", z, degenerate, threads)

    def chi_charge_grid(self, z, degenerate=_DEGENERATE, threads=0):
        """chi_c = chi0 / (1 + U chi0) over the table's q, laid out as chi0_grid."""
        return self._grid("chi_charge", z, degenerate, threads)

    def chi0_at(self, index, z, degenerate=_DEGENERATE):
        """chi0 at the one q = 2 pi (index[0]/L1, ...), indices modulo the
        extents: chi0_grid's value there, bit for bit. The indices are
        integers (a float such as pi is refused with TypeError, never
        truncated); z is a scalar or an array, the result of z's shape."""
        f = "lindhard.Model.chi0_at"
        try:
            entries = list(index)
        except TypeError:
            raise TypeError(f"{f}: index must be a sequence of integers, not {_short(index)}") from None
        index = tuple(_int(f, "index", i) for i in entries)
        if len(index) != len(self.shape):
            raise ValueError(f"{f}: index {index} has {len(index)} entries for a table of shape {self.shape}")
        terms = _degenerate(f, degenerate)
        zs = _array(f, "z", z, _np.complex128)
        values = _np.empty(zs.shape, dtype=_np.complex128)
        for n, w in enumerate(zs.reshape(-1)):
            values.reshape(-1)[n] = _core.band_response_at(self._m, list(index), complex(w), _RESPONSES["chi0"], terms)
        return complex(values) if zs.ndim == 0 else values

    def leading_instability(self, threads=0):
        """(u_c, q*): q* (one reduced momentum per axis) maximises the static
        chi0(q, 0) (degenerate terms at their limit), u_c = 1 / chi0(q*, 0)."""
        u_c, q, _index = _core.band_leading_instability(self._m, _int("lindhard.Model.leading_instability", "threads", threads))
        return u_c, q

    def ordering_temperature(self, hubbard_u=None, minimum_temperature=1e-3, density=None, threads=0):
        """(t_star, q*): the highest T at which U max_q chi0(q, 0; T) = 1, with
        U = hubbard_u (the model's by default); None when the paramagnet is
        stable down to minimum_temperature. mu is the model's, or solved at
        every temperature for density (0 < density < 1) when given."""
        f = "lindhard.Model.ordering_temperature"
        model = self if hubbard_u is None else self.replace(hubbard_u=hubbard_u)
        density = None if density is None else _real(f, "density", density)
        found = _core.band_ordering_temperature(
            model._m, _real(f, "minimum_temperature", minimum_temperature), density, _int(f, "threads", threads)
        )
        if found is None:
            return None
        t_star, q, _index, _mu = found
        return t_star, q
