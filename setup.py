"""The Python package lindhard, built by the project's CMake.

pip calls this through pyproject.toml: the extension lindhard._core is the
CMake target lindhard_python, configured for the interpreter that runs pip,
and the pure-Python layer is python/lindhard/. The version is the one
CMakeLists.txt declares. CMAKE_ARGS in the environment adds configure options
(e.g. -DCMAKE_DISABLE_FIND_PACKAGE_MPFR=ON).
"""

import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def cmake_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(lindhard\s+VERSION\s+([0-9][0-9.]*)", text)
    if match is None:
        raise RuntimeError("CMakeLists.txt declares no project(lindhard VERSION ...)")
    return match.group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DLINDHARD_PYTHON=ON",
            "-DLINDHARD_BUILD_TESTS=OFF", "-DLINDHARD_BUILD_BENCHMARKS=OFF",
            "-DLINDHARD_BUILD_EXAMPLES=OFF", "-DLINDHARD_BUILD_CLI=OFF", "-DLINDHARD_INSTALL=OFF",
        ] + shlex.split(os.environ.get("CMAKE_ARGS", ""))
        subprocess.run(configure, check=True)
        jobs = str(os.cpu_count() or 2)
        subprocess.run(["cmake", "--build", str(build), "--target", "lindhard_python", "-j", jobs], check=True)
        built = sorted((build / "python" / "lindhard").glob("_core*"))
        if len(built) != 1:
            raise RuntimeError(f"expected one extension _core in {build / 'python' / 'lindhard'}, found {built}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=cmake_version(),
    packages=["lindhard"],
    package_dir={"": "python"},
    ext_modules=[CMakeExtension("lindhard._core")],
    cmdclass={"build_ext": CMakeBuild},
)
