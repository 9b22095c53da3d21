#!/usr/bin/env bash
# Installs the Python package the way its users do, `pip install .` into a
# virtual environment that sees the system's numpy and pytest, and runs the
# Python suite against that installed copy (not the build tree's). Argument:
# the interpreter (default: Debian's /usr/bin/python3).
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-/usr/bin/python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv --system-site-packages "$work/venv"
# A copy of the tree, so that the build leaves nothing in the checkout.
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$work" --one-top-level=src
"$work/venv/bin/python" -m pip install --no-build-isolation --no-index -q "$work/src"
cd "$work"
"$work/venv/bin/python" - <<'PY'
import importlib.metadata, pathlib, sys
import lindhard
where = pathlib.Path(lindhard.__file__).resolve()
assert str(where).startswith(sys.prefix), f"imported {where}, not the installed copy under {sys.prefix}"
assert importlib.metadata.version("lindhard") == lindhard.__version__, (importlib.metadata.version("lindhard"), lindhard.__version__)
print(f"lindhard {lindhard.__version__} installed by pip at {where.parent}")
PY
"$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$work/src/python/tests"
