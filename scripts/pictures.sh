#!/usr/bin/env bash
# Draws every picture into one folder (`make pictures`: build/pictures):
#  - from examples/susceptibility_map: the built-in model's chi0 and the RPA
#    factors chi_s/chi0 and chi_c/chi0 over the 8 x 8 zone at i nu_1, and the
#    continued chi0 (scripts/pictures.gp);
#  - from lindhard-rpa's CSV: chi0 and chi_s over the 32 x 32 zone close to the
#    instability, where the enhancement is plain, and the ordering temperature
#    T*(U) at half filling and at one other filling (scripts/pictures-studies.gp).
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

# T*(U) on a U grid; the second filling, n = 0.4 per site and spin, is held at
# every temperature.
interactions=$(awk 'BEGIN {for (u = 1.0; u <= 6.0001; u += 0.25) printf "%s%.2f", (u > 1 ? "," : ""), u}')
"$rpa" ordering-temperature -L 32 --energy-offset 0 -U "$interactions" -o "$out/ordering_half.csv"
"$rpa" ordering-temperature -L 16 --energy-offset 0 -U "$interactions" -o "$out/ordering_half_16.csv"
"$rpa" ordering-temperature -L 32 --energy-offset 0 --density 0.4 -U "$interactions" -o "$out/ordering_n04.csv"
# On 64 x 64 the search down to low T is long: from U = 2.5 and T = 0.01 on.
"$rpa" ordering-temperature -L 64 --energy-offset 0 --density 0.4 -U "${interactions#*2.25,}" --t-min 0.01 \
  -o "$out/ordering_n04_64.csv"

gnuplot -e "dir='$out'; u='$u'; u_c='$u_c'; scripts='$here'" "$here/pictures-studies.gp"
echo "pictures in $out"
