"""Not the Python package: this folder holds the library's C++ headers.

Python reaches it only when run from the repository's root, where the folder
would otherwise pass for an empty namespace package (and `lindhard.Model`
fail with a puzzling AttributeError). So it steps aside for the real package
where one is on the path (installed, or PYTHONPATH=build/python), and
otherwise says how to get one.
"""

import importlib.machinery as _machinery
import importlib.util as _util
import os as _os
import sys as _sys

_ROOT = _os.path.dirname(_os.path.dirname(_os.path.abspath(__file__)))


def _real_package():
    for entry in _sys.path:
        if not isinstance(entry, str) or _os.path.abspath(entry or _os.getcwd()) == _ROOT:
            continue
        found = _machinery.PathFinder.find_spec(__name__, [entry])
        if found is not None and found.origin is not None and found.origin != __file__:
            return found
    return None


_package = _real_package()
if _package is None:
    raise ImportError(
        "lindhard: this is the repository's C++ header folder, not the Python package. Install the package "
        "(pip install --no-build-isolation . from the repository's root, see docs/python.md) or build it "
        "(make test, then PYTHONPATH=build/python)."
    )
_module = _util.module_from_spec(_package)
_sys.modules[__name__] = _module
_package.loader.exec_module(_module)
