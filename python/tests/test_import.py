"""`import lindhard` from the repository's root, where the C++ header folder
lindhard/ sits beside the path: it gives the real package when there is one,
and otherwise a clear ImportError, never the header folder as an empty
namespace package."""

import os
import pathlib
import subprocess
import sys

import lindhard

ROOT = pathlib.Path(__file__).resolve().parents[2]
PACKAGE = pathlib.Path(lindhard.__file__).resolve().parent


def run(code, path):
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    if path is not None:
        env["PYTHONPATH"] = path
    # -S: no site-packages, so an installed lindhard cannot answer instead.
    return subprocess.run([sys.executable, "-S", "-c", code], cwd=ROOT, env=env, capture_output=True, text=True)


def test_from_the_root_the_real_package_is_imported():
    numpy_home = str(pathlib.Path(__import__("numpy").__file__).resolve().parents[1])
    found = run(
        "import lindhard; print(lindhard.__file__); print(lindhard.Model(lattice_size=4).chi0(0.1, 0.2, 0))",
        os.pathsep.join([str(PACKAGE.parent), numpy_home]),
    )
    assert found.returncode == 0, found.stderr
    where, value = found.stdout.splitlines()
    assert pathlib.Path(where).resolve() == PACKAGE / "__init__.py"
    assert complex(value) == lindhard.Model(lattice_size=4).chi0(0.1, 0.2, 0)


def test_from_the_root_without_a_package_the_error_says_how_to_get_one():
    missing = run("import lindhard", None)
    assert missing.returncode == 1
    assert "ImportError: lindhard: this is the repository's C++ header folder, not the Python package" in missing.stderr
    assert "pip install --no-build-isolation ." in missing.stderr
