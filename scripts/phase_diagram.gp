# Draws the phase diagram and the spin response near the instability from the
# CSV files of examples/phase_diagram.
# Usage: gnuplot -e "data='folder with the CSV'; out='folder for the PNG'" scripts/phase_diagram.gp
if (!exists("data")) data = '.'
if (!exists("out")) out = '.'
diagram = data.'/phase_diagram.csv'
zone = data.'/spin_zone.csv'

set terminal pngcairo size 760,600 enhanced font 'DejaVu Sans,12'
set datafile separator ','

set output out.'/ordering_temperature.png'
set title "RPA ordering temperature T*(U): U χ_0(q*, 0; T*) = 1\nnearest-neighbour band, |t| = 1; no spin factor in χ_0"
set xlabel 'U  (units of |t|)'
set ylabel 'T*  (units of |t|)'
set key top left
set grid
rows(n, L) = sprintf("< awk -F, 'NR > 1 && $2 == %s && $3 == %s' %s", n, L, diagram)
plot rows('0.5', '32') using 1:4 with linespoints lw 2 pt 7 title 'n = 0.5, L = 32', \
     rows('0.5', '64') using 1:4 with points pt 6 ps 1.5 title 'n = 0.5, L = 64', \
     rows('0.5', '16') using 1:4 with points pt 2 title 'n = 0.5, L = 16', \
     rows('0.4', '32') using 1:4 with linespoints lw 2 pt 5 title 'n = 0.4, L = 32', \
     rows('0.4', '16') using 1:4 with points pt 4 title 'n = 0.4, L = 16', \
     x / 4 with lines dt 2 lc 'gray' title 'U/4 (bound: χ_0 ≤ β/4)'

# The static response over the zone, chi0 and chi_s side by side, each with its
# own colour range, so that the enhancement near U_c shows.
set datafile separator ','
set size ratio -1
unset grid
set xrange [0:2]
set yrange [0:2]
set xtics 0,0.5,2
set ytics 0,0.5,2
set xlabel 'q_x / π'
set ylabel 'q_y / π'
set palette defined (0 '#ffffff', 1 '#fdd49e', 2 '#fc8d59', 3 '#d7301f', 4 '#7f0000')
set pm3d map
set terminal pngcairo size 1300,600 enhanced font 'DejaVu Sans,12'
set output out.'/spin_zone.png'
set multiplot layout 1,2 title "Static response on the 32 × 32 lattice, β = 4 (T = 0.25 |t|), n = 0.4, U = 0.95 U_c\nχ_0 peaks at the incommensurate q*; χ_s = χ_0/(1 − U χ_0) is enhanced twentyfold there"
set title 'χ_0(q, 0)   (1/|t|)'
splot zone using 1:2:3 with pm3d notitle
set title 'χ_s(q, 0)   (1/|t|)'
splot zone using 1:2:4 with pm3d notitle
unset multiplot
