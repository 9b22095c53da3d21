#!/usr/bin/env bash
# The typed layer under refused allocations: its transforms allocate nothing
# (so nothing can end the process), and each allocation of FftPlans built and run
# refused in turn ends in std::bad_alloc, caught, with nothing on standard
# error. Arguments: the shim and the driver program.
set -euo pipefail
shim=$1
driver=$2

out=$(LD_PRELOAD=$shim "$driver")
read -r _ transforms _ plan outcome <<<"$out"
if [[ $transforms -ne 0 || $plan -lt 1 || $outcome != completed ]]; then
  echo "unarmed run: $out (expected no allocations by the transforms and a completed plan)"
  exit 1
fi

failures=0
for ((k = 1; k <= plan; k++)); do
  status=0
  err=$(LINDHARD_FAIL_ALLOCATION=$k LD_PRELOAD=$shim "$driver" 2>&1 >/dev/null) || status=$?
  out=$(LINDHARD_FAIL_ALLOCATION=$k LD_PRELOAD=$shim "$driver" 2>/dev/null) || true
  if [[ $status -ne 0 || -n $err || $out != *bad_alloc ]]; then
    echo "plan allocation $k: status $status, stdout '$out', stderr '$err'"
    failures=$((failures + 1))
  fi
done
echo "typed transforms allocate nothing; $plan plan allocations refused in turn, $failures wrong endings"
[[ $failures -eq 0 ]]
