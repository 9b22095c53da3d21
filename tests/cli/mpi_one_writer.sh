#!/usr/bin/env bash
# The subcommands that are not spread over ranks (pade, bubble, tpsc) write
# their table once under mpirun: on standard output the bytes of one process,
# and to -o FILE the file of one process; a failure gives one message and a
# non-zero status on every rank.
#   bash mpi_one_writer.sh <mpiexec> <lindhard-rpa> [mpiexec flags...]
set -euo pipefail
mpiexec=$1 program=$2
shift 2
launch=("$mpiexec" "$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=(
  "pade -L 6 --beta 2.5 --fit-points 4 --points 5"
  "bubble -L 4 --beta 1.5 --hubbard-u 0.7 --matsubara 0,1"
  "tpsc -L 4 --beta 1.5 --hubbard-u 1.3 --level1-only"
)
# The header records the command line: the same file name in two folders.
mkdir "$work/one" "$work/ranks"
status=0
for run in "${runs[@]}"; do
  # shellcheck disable=SC2086
  (cd "$work/one" && "$program" $run -o - >stdout.csv && "$program" $run -o out.csv)
  # shellcheck disable=SC2086
  (cd "$work/ranks" && "${launch[@]}" -np 2 "$program" $run -o - >stdout.csv &&
    "${launch[@]}" -np 2 "$program" $run -o out.csv)
  for file in stdout.csv out.csv; do
    if ! cmp -s "$work/one/$file" "$work/ranks/$file"; then
      echo "2 ranks wrote other bytes than one process to $file: $run"
      diff "$work/one/$file" "$work/ranks/$file" | head -5 || true
      status=1
    fi
  done
  if ls -A "$work/ranks" | grep -q partial; then
    echo "a partial file was left behind: $run"
    status=1
  fi
done
if "${launch[@]}" -np 2 "$program" pade -L 6 --delta -1 -o - >/dev/null 2>"$work/err.txt"; then
  echo "pade --delta -1 exited 0 under mpirun"
  status=1
fi
if [[ $(grep -c '^lindhard-rpa:' "$work/err.txt") -ne 1 ]]; then
  echo "not exactly one message for pade --delta -1 under mpirun:"
  cat "$work/err.txt"
  status=1
fi
exit $status
