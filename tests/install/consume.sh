#!/usr/bin/env bash
# Installs the built tree into a fresh prefix and builds the consumer example
# against it twice, as users would: through the CMake package and through
# pkg-config, and checks the version and licence that both packages record;
# with a Python interpreter and the package's folder under the prefix as fourth
# and fifth arguments, also imports the installed Python package from there.
# Arguments: the build folder, the source folder and the project's version.
set -euo pipefail
build=$1
source=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test ! -e "$work/prefix/include/lindhard/fft/fft_detail.hpp"
# The original interface is installed under classic/, without its internals.
test -e "$work/prefix/include/lindhard/classic/model.hpp"
test ! -e "$work/prefix/include/lindhard/classic/sign_detail.hpp"
# The generated <lindhard/config.hpp> beside them, with this version.
grep -q "^#define LINDHARD_VERSION \"$version\"$" "$work/prefix/include/lindhard/config.hpp"
grep -q '^BSD 3-Clause License' "$work/prefix/share/doc/lindhard/LICENSE"
# The command line is installed when it was built (CLI11 found).
if [[ -e $build/cli/lindhard-rpa ]]; then
  test "$("$work/prefix/bin/lindhard-rpa" --version)" = "lindhard-rpa $version"
fi

cmake -S "$source/examples/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=Release >"$work/configure.out"
grep -q "lindhard $version, BSD-3-Clause ($work/prefix/share/doc/lindhard/LICENSE)" "$work/configure.out"
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer" >"$work/cmake.out"

pc_dir=$(dirname "$(find "$work/prefix" -name lindhard.pc | head -n 1)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs lindhard)
test "$(PKG_CONFIG_PATH="$pc_dir" pkg-config --modversion lindhard)" = "$version"
test "$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=license lindhard)" = BSD-3-Clause
test -f "$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=licensefile lindhard)"
# shellcheck disable=SC2086  # the flags are meant to split into words
"${CXX:-c++}" -std=c++20 -o "$work/pkgconfig-consumer" "$source/examples/consumer/main.cpp" $flags
"$work/pkgconfig-consumer" >"$work/pkgconfig.out"

cmp "$work/cmake.out" "$work/pkgconfig.out"

# The multiprecision library, when it was built: through its CMake target and
# its pkg-config file, both of which must bring MPFR and GMP along.
if [[ -n $(find "$work/prefix" -name 'liblindhard_multiprecision.a') ]]; then
  mkdir -p "$work/mp"
  cat >"$work/mp/main.cpp" <<'CPP'
#include <lindhard/multiprecision/pade.hpp>
#include <cstdio>
int main() {
  const std::complex<double> z[] = {{0, 1}, {0, 2}, {0, 3}}, u[] = {{0.5, 0}, {0.2, 0}, {0.1, 0}};
  const lindhard::PadeContinuation f = lindhard::pade_continuation(z, u, 200);
  std::printf("%.6f\n", f({0, 1}).real());
}
CPP
  cat >"$work/mp/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(mp_consumer LANGUAGES CXX)
find_package(lindhard REQUIRED)
add_executable(mp_consumer main.cpp)
target_link_libraries(mp_consumer PRIVATE lindhard::multiprecision)
CMAKE
  cmake -S "$work/mp" -B "$work/mp-build" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/mp-build" >/dev/null
  test "$("$work/mp-build/mp_consumer")" = "0.500000"
  mp_flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs lindhard-multiprecision)
  # shellcheck disable=SC2086
  "${CXX:-c++}" -std=c++20 -o "$work/mp-pkgconfig" "$work/mp/main.cpp" $mp_flags
  test "$("$work/mp-pkgconfig")" = "0.500000"
  echo "multiprecision library consumed through CMake and pkg-config"
fi
grep -q '^ 1.00  1.00 1' "$work/cmake.out"
head -n 1 "$work/cmake.out" | grep -q "^lindhard $version"
echo "installed package consumed through CMake and pkg-config"

if (($# >= 5)); then
  site="$work/prefix/$5"
  (cd "$work" && PYTHONPATH="$site" "$4" - "$site" <<'EOF'
import pathlib, sys
import numpy as np
import lindhard
assert pathlib.Path(lindhard.__file__).resolve().parent == (pathlib.Path(sys.argv[1]) / "lindhard").resolve()
a = np.arange(8) + 0.5j
assert np.allclose(lindhard.fft(a, sign=-1), np.fft.fft(a), rtol=0, atol=1e-13)
assert isinstance(lindhard.Model().chi0(0.5, 1.0, 2j), complex)
EOF
  )
  echo "installed Python package imported from $5"
fi
