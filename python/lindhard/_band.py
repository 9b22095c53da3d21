"""The band table behind lindhard.Model(band=energies, ...): its checks.

energies is a real array of 2 or 3 dimensions, element [i, j] (or [i, j, l])
the band at the reduced momenta k = 2 pi (i/L1, j/L2(, l/L3)), its own offset
included; k + q is read at index (i + i_q) mod L1, ... . The chemical
potential mu is subtracted from every energy. The square lattice's built-in
band given as its table gives the built-in model's bits (lindhard/model/band.hpp).
"""

import numpy as _np

from . import _core
from ._convert import real as _real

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
    """The library's model for lindhard.Model(band=..., beta=..., hubbard_u=..., chemical_potential=...)."""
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
    return _core.BandModel(_energies(f, band), values["beta"], values["hubbard_u"], values["chemical_potential"])
