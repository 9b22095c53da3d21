#!/usr/bin/env bash
# The version CMake declares is the one CITATION.cff cites and the change log
# opens with, and the licence is the one LICENSE holds. Arguments: the source
# folder and CMake's project version.
set -euo pipefail
source=$1
version=$2
grep -qx "version: \"$version\"" "$source/CITATION.cff" || { echo "CITATION.cff does not cite $version"; exit 1; }
grep -qx 'license: BSD-3-Clause' "$source/CITATION.cff" || { echo "CITATION.cff names another licence"; exit 1; }
first=$(grep -m 1 '^## ' "$source/CHANGELOG.md")
[[ $first == "## $version "* || $first == "## $version" ]] || { echo "CHANGELOG.md opens with '$first'"; exit 1; }
head -n 1 "$source/LICENSE" | grep -qx 'BSD 3-Clause License' || { echo "LICENSE is not BSD-3-Clause"; exit 1; }
# The Python package takes its version from CMake (pyproject.toml through
# setup.py, lindhard.__version__ through the extension): none written there.
grep -qx 'dynamic = \["version"\]' "$source/pyproject.toml" || { echo "pyproject.toml writes a version of its own"; exit 1; }
grep -q 'license = {text = "BSD-3-Clause"}' "$source/pyproject.toml" || { echo "pyproject.toml names another licence"; exit 1; }
if grep -rqE '__version__ = "' "$source/python/lindhard"; then echo "python/lindhard writes a version of its own"; exit 1; fi
echo "version $version and BSD-3-Clause agree in CITATION.cff, CHANGELOG.md, pyproject.toml and LICENSE"
