#!/usr/bin/env bash
# The grid and the studies under mpirun with 1, 2 and 3 ranks give the bytes
# of one process. Needs a build with lindhard::mpi (an MPI found at configure
# time) and its lindhard-rpa.
#   bash scripts/mpi-same-bytes.sh <build folder>
set -euo pipefail
build=$(cd "${1:?usage: mpi-same-bytes.sh <build folder>}" && pwd)
program=$build/cli/lindhard-rpa
[[ -x $program ]] || { echo "mpi-same-bytes: no $program"; exit 1; }
grep -q '^mpi|' "$build/lindhard_modules.txt" || { echo "mpi-same-bytes: $build has no lindhard::mpi"; exit 1; }
mpirun=(mpirun)
# Open MPI refuses root without a flag, and more ranks than cores without another.
if mpirun --version 2>&1 | grep -q "Open MPI"; then mpirun+=(--oversubscribe --allow-run-as-root); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
model=(--lattice-size 14 --next-hopping -0.23 --energy-offset 0 --chemical-potential -0.31)
runs=(
  "grid ${model[*]} --beta 4.3 --hubbard-u 1.7 --matsubara 0,1,3 --omega 0.4,-1.1 --threads 2"
  "grid ${model[*]} --beta 4.3 --hubbard-u 1.7 --degenerate drop"
  "instability ${model[*]} --beta 4.3 --hubbard-u 1.7"
  "ordering-temperature ${model[*]} --hubbard-u 2.1,3.4 --scan-points 4"
)
# The header records the command line: the same file name in two folders.
mkdir "$work/one" "$work/ranks"
status=0
for run in "${runs[@]}"; do
  # shellcheck disable=SC2086
  (cd "$work/one" && "$program" $run -o out.csv)
  for ranks in 1 2 3; do
    # shellcheck disable=SC2086
    (cd "$work/ranks" && "${mpirun[@]}" -np "$ranks" "$program" $run -o out.csv)
    if cmp -s "$work/one/out.csv" "$work/ranks/out.csv"; then
      echo "mpi-same-bytes: $ranks rank(s), same bytes: $run"
    else
      echo "mpi-same-bytes: $ranks rank(s) DIFFER: $run"
      status=1
    fi
  done
done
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
