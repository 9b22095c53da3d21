"""When CTest runs the suite it names the package folder of its build in
LINDHARD_PYTHON_BUILD, and the suite refuses to test any other copy; the
build's test-only module lindhard_testing must then sit beside it.

Elsewhere (the copy pip installs) that module is absent, and the tests that
compare with its raw routines skip."""

import os
import pathlib

import numpy as np
import pytest

import lindhard


def pytest_configure(config):
    build = os.environ.get("LINDHARD_PYTHON_BUILD")
    if build is not None:
        imported = pathlib.Path(lindhard.__file__).resolve().parent
        if imported != pathlib.Path(build).resolve():
            raise pytest.UsageError(f"imported lindhard from {imported}, not from this build's {build}")
        testing = _testing_module()
        if testing is None or pathlib.Path(testing.__file__).resolve().parent != pathlib.Path(build).resolve().parent:
            raise pytest.UsageError(f"this build's lindhard_testing is not importable beside {build}: build its target lindhard_python_testing")


def _testing_module():
    try:
        import lindhard_testing
    except ImportError:
        return None
    return lindhard_testing


@pytest.fixture
def raw():
    """The library's raw routines, for bit-for-bit comparisons."""
    module = _testing_module()
    if module is None:
        pytest.skip("lindhard_testing, the build's test-only module, is not importable (it is never installed)")
    return module


@pytest.fixture
def rng():
    return np.random.default_rng(20261213)
