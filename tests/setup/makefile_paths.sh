#!/usr/bin/env bash
# Every Makefile target that runs a built program must find it whether the
# build folder is given relative or absolute (`./$(BUILD_DIR)/...` broke the
# absolute form). Dry runs only: nothing is built. Argument: the source folder.
set -euo pipefail
source=$1
status=0
for dir in build-x /tmp/lindhard-abs/build-x; do
  for target in run bench bench-peers fuzz-smoke continuation-table; do
    commands=$(make -s -n -C "$source" "$target" BUILD_DIR="$dir" 2>/dev/null || true)
    if grep -q '\./\(/\|\./\)' <<<"$commands"; then
      echo "make $target BUILD_DIR=$dir runs a program through a broken path:"
      grep '\./\(/\|\./\)' <<<"$commands"
      status=1
    fi
  done
  if ! make -s -n -C "$source" run BUILD_DIR="$dir" | grep -qx "$dir-run/lindhard"; then
    echo "make run BUILD_DIR=$dir does not run $dir-run/lindhard"
    status=1
  fi
done
[[ $status == 0 ]] && echo "every target runs its programs from relative and absolute build folders"
exit $status
