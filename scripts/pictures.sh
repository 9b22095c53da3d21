#!/usr/bin/env bash
# Draws every picture into one folder (`make pictures`: build/pictures):
#  - from examples/susceptibility_map: the built-in model's chi0 and chi_s over
#    the 8 x 8 zone at i nu_1 and the continued chi0 (scripts/pictures.gp);
#  - from lindhard-rpa's CSV: chi0, chi_s and their ratio over the 32 x 32 zone
#    at half filling close to the instability, where the enhancement is plain
#    (scripts/pictures-studies.gp);
#  - from examples/phase_diagram: the ordering temperature T*(U) at half
#    filling and at n = 0.4, and chi_s near U_c at n = 0.4
#    (scripts/phase_diagram.gp).
# Usage: scripts/pictures.sh BUILD_DIR OUT_DIR. Needs gnuplot (gnuplot-nox).
set -euo pipefail
build=$1
out=$2
here=$(dirname "$0")
mkdir -p "$out"
rpa="$build/cli/lindhard-rpa"

"$build/examples/susceptibility_map" "$out/susceptibility_map.csv"
gnuplot -e "csv='$out/susceptibility_map.csv'; out='$out'" "$here/pictures.gp"

# Half filling (offset 0, mu 0, t' 0) at T = 0.2|t| on 32 x 32: q* = (pi, pi)
# and U_c = 1/chi0(q*, 0); the map is drawn at U = 0.9 U_c, where chi_s is ten
# times chi0 at q*.
common=(-L 32 --beta 5 --energy-offset 0)
"$rpa" instability "${common[@]}" -o "$out/instability.csv"
u_c=$(awk -F, '!/^#/ && $1 != "ix" {print $6}' "$out/instability.csv")
u=$(awk -v u="$u_c" 'BEGIN {printf "%.6f", 0.9 * u}')
"$rpa" grid "${common[@]}" -U "$u" --matsubara 0 -o "$out/near_instability.csv"

gnuplot -e "dir='$out'; u='$u'; u_c='$u_c'" "$here/pictures-studies.gp"

"$build/examples/phase_diagram" "$out"
gnuplot -e "data='$out'; out='$out'" "$here/phase_diagram.gp"
echo "pictures in $out"
