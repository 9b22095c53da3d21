#!/usr/bin/env bash
# The library, the report program and the C++ tests cross-compiled for 64-bit
# ARM Linux (Debian: g++-aarch64-linux-gnu) and run under user-mode emulation
# (Debian: qemu-user), where only the portable paths exist; then the golden
# bytes from gcc -O0 and -O2 for that processor.
#   scripts/aarch64-tests.sh [build folder] [report program of a native build]
# The build folder defaults to build-aarch64. Given a native report program,
# the emulated report must print exactly its bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-aarch64}
native_report=${2:-}
sysroot=/usr/aarch64-linux-gnu
start=$SECONDS

# Python, CLI11, MPFR and Google Benchmark are the build machine's; the
# examples add nothing the tests of the library do not cover.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DLINDHARD_BUILD_BENCHMARKS=OFF -DLINDHARD_BUILD_EXAMPLES=OFF -DLINDHARD_BUILD_CLI=OFF -DLINDHARD_PYTHON=OFF \
  -DLINDHARD_MULTIPRECISION=OFF -DLINDHARD_INSTALL=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# The report under emulation, against the native one where given.
qemu-aarch64 -L "$sysroot" "$build/lindhard" >"$build/report.txt"
if [[ -n $native_report ]]; then
  if ! "$native_report" | cmp -s - "$build/report.txt"; then
    echo "aarch64-tests: the report differs from $native_report's:"
    "$native_report" | diff - "$build/report.txt" || true
    exit 1
  fi
  echo "aarch64-tests: the report prints the bytes of $native_report"
fi

# ctest runs every program through qemu (the toolchain's emulator). Tests that
# start a program of the target themselves (GoogleTest's death tests re-execute
# their program; the report's tests run it; the allocation sweeps preload a
# shim into it from a shell) need the kernel to run ARM programs as well
# (binfmt_misc, Debian: qemu-user-binfmt), which a CI container seldom has:
# without it they are left out, and the report is run above instead.
exclude=()
if ! "$build/lindhard" >/dev/null 2>&1; then
  exclude=(-E '^(AllocatorsDeathTest\.|Report\.|AllocationFaults\.)')
  echo "aarch64-tests: this kernel does not run ARM programs itself: death tests, Report.* and AllocationFaults.* left out"
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900 "${exclude[@]}"

bash scripts/golden-check.sh --aarch64
echo "aarch64-tests: finished in $((SECONDS - start)) s"
