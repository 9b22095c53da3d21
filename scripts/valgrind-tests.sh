#!/usr/bin/env bash
# Runs the report program and every test program of a build folder under
# valgrind memcheck; any error, or any definitely or indirectly lost byte,
# fails the run. Usage: scripts/valgrind-tests.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
options=(--quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect
         --show-leak-kinds=definite,indirect)

status=0
run() {
  local log
  log=$(mktemp)
  if valgrind "${options[@]}" "$@" >"$log" 2>&1; then
    echo "valgrind clean: $(basename "$1")"
  else
    echo "valgrind FAILED: $*"
    tail -n 60 "$log"
    status=1
  fi
  rm -f "$log"
}

run "$build/lindhard"
while IFS= read -r program; do
  # Death tests re-run the program in a child that valgrind does not follow:
  # what they check is the exit path, not memory.
  run "$program" --gtest_brief=1
done < <(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
programs = {t["command"][0] for t in json.load(sys.stdin)["tests"] if "command" in t}
print("\n".join(sorted(p for p in programs if "/test_" in p)))')
exit $status
