# Exact Im chi0 on the real axis against the continuations from double data and
# from 128-bit data, from the CSV of examples/continuation_study.
# Usage: gnuplot -e "csv='curves.csv'; out='continuation.png'" scripts/continuation.gp
if (!exists("csv")) csv = 'continuation_curves.csv'
if (!exists("out")) out = 'continuation_validated.png'

set datafile separator ','
set terminal pngcairo size 900,560 enhanced font 'DejaVu Sans,12'
set output out
set title 'Im χ_0((π, π), ω + 0.05i), 8 × 8, β = 10, half filling: 32-point Padé fraction'
set xlabel 'ω  (t = 1)'
set ylabel 'Im χ_0'
set xrange [-8:8]
set yrange [-3.2:3.2]
set key bottom right
set grid
plot csv using 1:2 with lines lw 5 lc rgb '#bbbbbb' title 'exact', \
     csv using 1:4 with lines lw 1.5 lc rgb '#d7301f' title 'fitted on χ_0 computed and continued in 128 bits', \
     csv using 1:3 with lines lw 1.5 dt 2 lc rgb '#2b8cbe' title 'fitted on χ_0 computed in double'
