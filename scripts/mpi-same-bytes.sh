#!/usr/bin/env bash
# The grid and the studies under mpirun with 1, 2 and 3 ranks give the bytes
# of one process (CSV, .npz and HDF5), for the square lattice and for band tables in two and three
# dimensions: on the command line, and in Python with comm= where the build
# has the Python module and mpi4py is installed. Needs a build with
# lindhard::mpi (an MPI found at configure time) and its lindhard-rpa; the
# tables are written with numpy.
#   bash scripts/mpi-same-bytes.sh <build folder>
set -euo pipefail
build=$(cd "${1:?usage: mpi-same-bytes.sh <build folder>}" && pwd)
program=$build/cli/lindhard-rpa
[[ -x $program ]] || { echo "mpi-same-bytes: no $program"; exit 1; }
grep -q '^mpi|' "$build/lindhard_modules.txt" || { echo "mpi-same-bytes: $build has no lindhard::mpi"; exit 1; }
mpirun=(mpirun)
# Open MPI refuses root without a flag, and more ranks than cores without another.
if mpirun --version 2>&1 | grep -q "Open MPI"; then mpirun+=(--oversubscribe --allow-run-as-root); fi
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Tables without the square's symmetry: a rectangle and a box, hoppings
# differing along each axis.
"$python" - "$work" <<'EOF_TABLES'
import sys, numpy as np
work = sys.argv[1]
def table(extents, hoppings):
    k = np.meshgrid(*(2 * np.pi * np.arange(n) / n for n in extents), indexing="ij")
    return sum(-2.0 * t * np.cos(x) for t, x in zip(hoppings, k)) + 0.3 * np.cos(k[0]) * np.cos(k[1])
np.save(f"{work}/band2.npy", table((9, 12), (1.0, 0.55)))
np.save(f"{work}/band3.npy", table((6, 5, 4), (1.0, 0.55, 0.8)))
EOF_TABLES
model=(--lattice-size 14 --next-hopping -0.23 --energy-offset 0 --chemical-potential -0.31)
band2=(--band "$work/band2.npy" --chemical-potential 0.17)
band3=(--band "$work/band3.npy" --chemical-potential 0.17)
runs=(
  "grid ${model[*]} --beta 4.3 --hubbard-u 1.7 --matsubara 0,1,3 --omega 0.4,-1.1 --threads 2"
  "grid ${model[*]} --beta 4.3 --hubbard-u 1.7 --degenerate drop"
  "instability ${model[*]} --beta 4.3 --hubbard-u 1.7"
  "ordering-temperature ${model[*]} --hubbard-u 2.1,3.4 --scan-points 4"
  "grid ${band2[*]} --beta 3.3 --hubbard-u 3.1 --matsubara 0,1 --omega 0.4"
  "instability ${band2[*]} --beta 3.3 --hubbard-u 3.1"
  "ordering-temperature --band $work/band2.npy --hubbard-u 3.1 --density 0.43 --scan-points 4"
  "grid ${band3[*]} --beta 3.3 --hubbard-u 3.1 --matsubara 0,1 --omega 0.4"
  "instability ${band3[*]} --beta 3.3 --hubbard-u 3.1"
  "ordering-temperature ${band3[*]} --hubbard-u 3.1 --scan-points 4"
  "pade ${model[*]} --beta 4.3 --fit-points 6 --points 9"
  "bubble ${model[*]} --beta 4.3 --hubbard-u 1.7 --matsubara 0,2"
  "tpsc ${model[*]} --beta 4.3 --hubbard-u 1.7 --level1-only"
)
# The header records the command line: the same file name in two folders.
# Each run as CSV, as .npz and, where the build writes HDF5, as .h5.
suffixes=(csv npz)
if grep -q '^#define LINDHARD_HAS_HDF5 1$' "$build/include/lindhard/config.hpp"; then suffixes+=(h5); fi
mkdir "$work/one" "$work/ranks"
status=0
for run in "${runs[@]}"; do
  for suffix in "${suffixes[@]}"; do
    # shellcheck disable=SC2086
    (cd "$work/one" && "$program" $run -o "out.$suffix")
    for ranks in 1 2 3; do
      # shellcheck disable=SC2086
      (cd "$work/ranks" && "${mpirun[@]}" -np "$ranks" "$program" $run -o "out.$suffix")
      if cmp -s "$work/one/out.$suffix" "$work/ranks/out.$suffix"; then
        echo "mpi-same-bytes: $ranks rank(s), same bytes: $run -o out.$suffix"
      else
        echo "mpi-same-bytes: $ranks rank(s) DIFFER: $run -o out.$suffix"
        status=1
      fi
    done
  done
done
# Python: Model(band=...) with comm= on 1, 2 and 3 ranks against no
# communicator, compared by each rank itself.
if [[ -d $build/python/lindhard ]] && "$python" -c "import mpi4py" 2>/dev/null; then
  cat > "$work/spread.py" <<'EOF_PYTHON'
import sys, numpy as np, lindhard
from mpi4py import MPI
comm = MPI.COMM_WORLD
ok = True
for name in ("band2", "band3"):
    m = lindhard.Model(band=np.load(f"{sys.argv[1]}/{name}.npy"), beta=3.3, hubbard_u=3.1, chemical_potential=0.17)
    z = [0.0, 2j * np.pi / 3.3, 0.4 + 0.05j]
    grid = m.chi0_grid(z, degenerate="limit", comm=comm)
    if comm.Get_rank() == 0:
        ok &= grid.tobytes() == m.chi0_grid(z, degenerate="limit").tobytes()
    else:
        ok &= grid is None
    ok &= m.leading_instability(comm=comm) == m.leading_instability()
    ok &= m.ordering_temperature(density=0.43, comm=comm) == m.ordering_temperature(density=0.43)
sys.exit(0 if all(comm.allgather(ok)) else 1)
EOF_PYTHON
  for ranks in 1 2 3; do
    if PYTHONPATH=$build/python "${mpirun[@]}" -np "$ranks" "$python" "$work/spread.py" "$work"; then
      echo "mpi-same-bytes: $ranks rank(s), same bytes: Python comm= on band tables in 2D and 3D"
    else
      echo "mpi-same-bytes: $ranks rank(s) DIFFER: Python comm= on band tables in 2D and 3D"
      status=1
    fi
  done
else
  echo "mpi-same-bytes: no Python module or no mpi4py in $build: Python comm= not checked"
fi
# An error ends every rank, with one message and a non-zero status.
if "${mpirun[@]}" -np 3 "$program" grid "${model[@]}" --beta -1 -o "$work/bad.csv" >/dev/null 2>"$work/err.txt"; then
  echo "mpi-same-bytes: a bad --beta exited 0"
  status=1
fi
if [[ $(grep -c '^lindhard-rpa:' "$work/err.txt") -ne 1 ]]; then
  echo "mpi-same-bytes: not exactly one message for a bad --beta:"
  cat "$work/err.txt"
  status=1
fi
exit $status
