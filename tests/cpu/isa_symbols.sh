#!/usr/bin/env bash
# Holds the units compiled for an instruction set beyond the baseline (objects
# named *_avx2.cpp.o or *_avx512.cpp.o) to defining nothing but their entry
# points, global functions named after the set (fft_1d_avx2, ...): any other
# global, or any weak (COMDAT) function, would be code of that set that the
# linker may keep for callers on processors without it. Weak objects are data,
# the same bytes from every unit: the typeinfo that UndefinedBehaviorSanitizer
# and exceptions need, the personality routine's reference. And holds every
# object given to containing no fused multiply-add, which would change results.
#   isa_symbols.sh <nm> <objdump> <min ISA units> <object>[:<object>...]...
# Fails when fewer ISA units than <min> are among the objects, so that a
# renamed unit cannot pass unchecked.
set -uo pipefail
nm=$1 objdump=$2 min=$3
shift 3
IFS=: read -r -a objects <<<"$(IFS=:; echo "$*")"
status=0 units=0
for object in "${objects[@]}"; do
  [[ -n $object ]] || continue
  if [[ ! -f $object ]]; then
    echo "isa_symbols: no such object: $object"
    status=1
    continue
  fi
  name=$(basename "$object")
  if [[ $name =~ _(avx2|avx512)\.cpp\.o(bj)?$ ]]; then
    isa=${BASH_REMATCH[1]}
    units=$((units + 1))
    while read -r _ type symbol; do
      demangled=$(echo "$symbol" | c++filt)
      if [[ $type == [Vvu] ]]; then
        continue
      elif [[ $type == [Ww] ]]; then
        echo "isa_symbols: $name defines the weak symbol $demangled"
        status=1
      elif [[ $type != T || ! $demangled =~ _${isa}\( ]]; then
        echo "isa_symbols: $name defines $demangled ($type), not an entry point named after $isa"
        status=1
      fi
    done < <("$nm" -g --defined-only "$object")
  fi
  fused=$("$objdump" -d --no-show-raw-insn "$object" | grep -cE '[[:space:]](v?fn?m(add|sub)|fml[as])[a-z0-9.]*[[:space:]]')
  if ((fused > 0)); then
    echo "isa_symbols: $name contains $fused fused multiply-add instruction(s)"
    status=1
  fi
done
if ((units < min)); then
  echo "isa_symbols: $units instruction-set unit(s) among the objects, expected at least $min"
  status=1
fi
((status == 0)) && echo "isa_symbols: ${#objects[@]} objects, $units instruction-set units: entry points only, nothing fused"
exit $status
