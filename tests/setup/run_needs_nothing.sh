#!/usr/bin/env bash
# `make run` configures without tests, benchmarks and examples; that
# configuration must succeed on a machine with none of the test, benchmark or
# interface packages, which are hidden from CMake here. Arguments: the source
# folder and the C++ compiler.
set -euo pipefail
source=$1
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hidden=()
for package in GTest benchmark CLI11 pybind11 Python Python3 MPFR Boost PkgConfig; do
  hidden+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
done
cmake -S "$source" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
  -DLINDHARD_BUILD_TESTS=OFF -DLINDHARD_BUILD_BENCHMARKS=OFF -DLINDHARD_BUILD_EXAMPLES=OFF "${hidden[@]}" \
  >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
echo "the report program configures with a compiler and CMake only"
