#!/usr/bin/env bash
# Configure refuses a compiler too old for the vector code, with a message
# naming the compiler, its version and the minimum. The old compiler is the
# machine's own with its version macros lowered, which is what CMake reads to
# identify it. Arguments: the source folder and the C++ compiler.
set -euo pipefail
source=$1
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case "$("$cxx" -dM -E -x c++ /dev/null)" in
  *__clang__*) lower='-U__clang_major__ -D__clang_major__=13'; expected='Clang >= 14' ;;
  *) lower='-U__GNUC__ -D__GNUC__=11'; expected='GCC >= 12' ;;
esac
printf '#!/bin/sh\nexec "%s" %s "$@"\n' "$cxx" "$lower" >"$work/old-c++"
chmod +x "$work/old-c++"

if cmake -S "$source" -B "$work/build" -DCMAKE_CXX_COMPILER="$work/old-c++" -DLINDHARD_BUILD_TESTS=OFF \
  -DLINDHARD_BUILD_BENCHMARKS=OFF -DLINDHARD_BUILD_EXAMPLES=OFF >"$work/out" 2>&1; then
  echo "configure accepted a compiler that reports itself as too old"
  exit 1
fi
grep -q "lindhard needs $expected" "$work/out" || { cat "$work/out"; exit 1; }
echo "configure refused the old compiler: $expected"
