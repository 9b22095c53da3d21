#!/usr/bin/env bash
# Builds the golden dump with gcc -O0, gcc -O2 and clang -O2 at the baseline
# (x86-64 on x86-64), the units of the wider instruction sets with their own
# flags as CMake gives them (cmake/compiler.cmake), and checks that each prints
# exactly the bytes in tests/golden/golden.txt. With --aarch64, from gcc -O0
# and -O2 for 64-bit ARM instead (Debian: g++-aarch64-linux-gnu), run under
# qemu-user; the x86-64 units are left out there. With --update, writes that
# file from the gcc -O2 build instead.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The library the golden bytes come from: every module of liblindhard.a
# (lindhard/multiprecision and lindhard/mpi are archives of their own).
mapfile -t sources < <(compgen -G "lindhard/*/*.cpp" | grep -v -E '^lindhard/(multiprecision|mpi)/')
golden=tests/golden/golden.txt

# Every unit compiled on its own with its flags, two at a time, then linked.
build() {  # compiler, optimisation, output
  local base=() objects=() pids=() source flags x86_64=0
  if [[ $("$1" -dumpmachine) == x86_64-* ]]; then
    x86_64=1
    base=(-march=x86-64)
  fi
  rm -rf "$work/obj" && mkdir "$work/obj"
  for source in "${sources[@]}" tests/golden/golden_dump.cpp; do
    case $source in
      *_avx2.cpp) flags=(-mavx2 -mno-fma) ;;
      # Clang has no AVX-512F without FMA; -ffp-contract=off keeps it unfused.
      *_avx512.cpp) if [[ $1 == clang* ]]; then flags=(-mavx512f); else flags=(-mavx512f -mno-fma); fi ;;
      *) flags=() ;;
    esac
    if ((${#flags[@]} && !x86_64)); then continue; fi
    objects+=("$work/obj/${source//\//_}.o")
    # -Wno-psabi: the wide vector types of the kernels pass no ABI boundary.
    "$1" -std=c++20 "$2" -ffp-contract=off -Wno-psabi "${base[@]}" "${flags[@]}" -I"$PWD" -c "$source" -o "${objects[-1]}" &
    pids+=($!)
    if ((${#pids[@]} >= 2)); then
      wait "${pids[0]}"
      pids=("${pids[@]:1}")
    fi
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  "$1" "${objects[@]}" -o "$3"
}

if [[ ${1:-} == --update ]]; then
  build g++ -O2 "$work/dump"
  "$work/dump" >"$golden"
  echo "wrote $golden"
  exit 0
fi

configs=("g++ -O0" "g++ -O2" "clang++ -O2")
run=()
if [[ ${1:-} == --aarch64 ]]; then
  configs=("aarch64-linux-gnu-g++ -O0" "aarch64-linux-gnu-g++ -O2")
  run=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
fi

status=0
for config in "${configs[@]}"; do
  read -r compiler level <<<"$config"
  build "$compiler" "$level" "$work/dump"
  if "${run[@]}" "$work/dump" | cmp -s - "$golden"; then
    echo "golden bytes match: $config"
  else
    echo "golden bytes DIFFER: $config"
    "${run[@]}" "$work/dump" | diff - "$golden" | head -n 20 || true
    status=1
  fi
done
exit $status
