# Exact Im chi0 on the real axis against the Nevanlinna continuation (the Weyl
# disk's centre, its radius as a band) and the Pade fraction of the same data,
# from the CSV of examples/nevanlinna_study.
# Usage: gnuplot -e "csv='curves.csv'; out='nevanlinna.png'" scripts/nevanlinna.gp
if (!exists("csv")) csv = 'nevanlinna_curves.csv'
if (!exists("out")) out = 'continuation_nevanlinna.png'

set datafile separator ','
set terminal pngcairo size 900,560 enhanced font 'DejaVu Sans,12'
set output out
set title 'Im χ_0((π, π), ω + 0.05i), 16 × 16, β = 10, half filling: 64 Matsubara points in 256 bits'
set xlabel 'ω  (t = 1)'
set ylabel 'Im χ_0'
set xrange [-8:8]
set yrange [-2.5:2.5]
set key bottom right
set grid
plot csv using 1:($3-$4):($3+$4) with filledcurves lc rgb '#fdd0a2' title 'Weyl disk: every causal continuation of the data', \
     csv using 1:2 with lines lw 4 lc rgb '#888888' title 'exact', \
     csv using 1:3 with lines lw 1.5 lc rgb '#d94801' title 'Nevanlinna, centre of the disk', \
     csv using 1:5 with lines lw 1.5 dt 2 lc rgb '#2b8cbe' title 'Padé fraction of the same data'
