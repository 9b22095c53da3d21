#!/usr/bin/env bash
# Runs the report program, a few studies of lindhard-rpa and every test program of a build folder under
# valgrind memcheck, as many at once as the machine has cores; any error, or any definitely or indirectly
# lost byte, fails the run. Usage: scripts/valgrind-tests.sh BUILD_DIR
set -euo pipefail
build=${1:-build}

# One program under memcheck; its log is printed only if it fails, in one piece.
run_one() {
  local log
  log=$(mktemp)
  if valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --show-leak-kinds=definite,indirect "$@" >"$log" 2>&1; then
    echo "valgrind clean: $(basename "$1") ${*:2}"
    rm -f "$log"
  else
    { echo "valgrind FAILED: $*"; tail -n 60 "$log"; } 
    rm -f "$log"
    return 1
  fi
}
export -f run_one
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

{
  printf '%s\n' "$build/lindhard"
  if [[ -x $build/cli/lindhard-rpa ]]; then
    # The result files' writers too: .npz, and HDF5 where the build writes it.
    bubble_file=$scratch/bubble.npz
    if grep -q '^#define LINDHARD_HAS_HDF5 1$' "$build/include/lindhard/config.hpp"; then bubble_file=$scratch/bubble.h5; fi
    for study in "grid -L 6 --beta 2.5 --matsubara 0,1 --omega 0.5 --threads 2" "instability -L 6" \
      "ordering-temperature -L 6 -U 3 --energy-offset 0" "pade -L 6 --points 5" \
      "grid -L 6 --beta 2.5 --matsubara 0,1 -o $scratch/grid.npz" "bubble -L 4 --beta 2.5 -o $bubble_file"; do
      printf '%s %s\n' "$build/cli/lindhard-rpa" "$study"
    done
  fi
  # Death tests re-run the program in a child that valgrind does not follow:
  # what they check is the exit path, not memory.
  ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
programs = {t["command"][0] for t in json.load(sys.stdin)["tests"] if "command" in t}
print("\n".join(p + " --gtest_brief=1" for p in sorted(programs) if "/test_" in p))'
} | xargs -P "$(nproc)" -I{} bash -c 'run_one {}'
