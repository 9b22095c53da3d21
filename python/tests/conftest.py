"""When CTest runs the suite it names the package folder of its build in
LINDHARD_PYTHON_BUILD, and the suite refuses to test any other copy."""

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


@pytest.fixture
def rng():
    return np.random.default_rng(20261213)
