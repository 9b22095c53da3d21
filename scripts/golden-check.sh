#!/usr/bin/env bash
# Builds the golden dump with gcc -O0, gcc -O2 and clang -O2 at baseline x86-64
# and checks that each prints exactly the bytes in tests/golden/golden.txt.
# With --update, writes that file from the gcc -O2 build instead.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The library the golden bytes come from: every module of liblindhard.a
# (lindhard/multiprecision is the separate MPFR archive).
mapfile -t sources < <(compgen -G "lindhard/*/*.cpp" | grep -v '^lindhard/multiprecision/')
golden=tests/golden/golden.txt

build() {  # compiler, optimisation, output
  "$1" -std=c++20 "$2" -ffp-contract=off -march=x86-64 -I"$PWD" "${sources[@]}" tests/golden/golden_dump.cpp -o "$3"
}

if [[ ${1:-} == --update ]]; then
  build g++ -O2 "$work/dump"
  "$work/dump" >"$golden"
  echo "wrote $golden"
  exit 0
fi

status=0
for config in "g++ -O0" "g++ -O2" "clang++ -O2"; do
  read -r compiler level <<<"$config"
  build "$compiler" "$level" "$work/dump"
  if "$work/dump" | cmp -s - "$golden"; then
    echo "golden bytes match: $config"
  else
    echo "golden bytes DIFFER: $config"
    "$work/dump" | diff - "$golden" | head -n 20 || true
    status=1
  fi
done
exit $status
