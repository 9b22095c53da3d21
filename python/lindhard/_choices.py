"""The Python names of the responses and of the degenerate-term rules, mapped
to the library's enums here only, for the square lattice and the band table
alike."""

from . import _core
from ._convert import short as _short

RESPONSES = {"chi0": _core.Response.bare, "chi_spin": _core.Response.spin, "chi_charge": _core.Response.charge}
_DEGENERATE_TERMS = {"drop": _core.DegenerateTerms.drop, "limit": _core.DegenerateTerms.limit}
# The library's default, by its Python name.
DEFAULT_DEGENERATE = _core.DEFAULT_DEGENERATE.name


def degenerate_terms(function, value):
    """The library's DegenerateTerms named by the string value."""
    if not isinstance(value, str):
        raise TypeError(f"{function}: degenerate must be 'drop' or 'limit', not {_short(value)}")
    if value not in _DEGENERATE_TERMS:
        raise ValueError(f"{function}: degenerate must be 'drop' or 'limit', not {_short(value)}")
    return _DEGENERATE_TERMS[value]
