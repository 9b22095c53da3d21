#!/usr/bin/env bash
# Makes each heap allocation of the transforms fail in turn and checks that
# every run ends the way a refused allocation must: exit status 1, exactly
# "Allocation Failure!\n" on standard error, nothing on standard output, and
# never a signal. Arguments: the shim and the driver program.
set -euo pipefail
shim=$1
driver=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LD_PRELOAD=$shim "$driver" >"$work/out" 2>"$work/err"
read -r word total <"$work/out"
if [[ $word != done || ! -s $work/out || -s $work/err || $total -lt 1 ]]; then
  echo "unarmed run failed: $(cat "$work/out" "$work/err")"
  exit 1
fi

printf 'Allocation Failure!\n' >"$work/expected"
failures=0
for ((k = 1; k <= total; k++)); do
  status=0
  LINDHARD_FAIL_ALLOCATION=$k LD_PRELOAD=$shim "$driver" >"$work/out" 2>"$work/err" || status=$?
  if [[ $status -ne 1 ]] || [[ -s $work/out ]] || ! cmp -s "$work/err" "$work/expected"; then
    echo "allocation $k: status $status, stdout '$(cat "$work/out")', stderr '$(cat "$work/err")'"
    failures=$((failures + 1))
  fi
done
# One past the last allocation: nothing is refused and the run completes.
LINDHARD_FAIL_ALLOCATION=$((total + 1)) LD_PRELOAD=$shim "$driver" >"$work/out"
grep -q "^done $total\$" "$work/out"

echo "$total allocation sites swept, $failures wrong endings"
[[ $failures -eq 0 ]]
