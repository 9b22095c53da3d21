# Pictures drawn from lindhard-rpa's CSV by scripts/pictures.sh:
#  chi_spin_near_instability.png: chi0 and chi_s over the 32 x 32 zone at
#    nu = 0, each with its own colour range, and their ratio chi_s/chi0;
#  ordering_temperature.png: T*(U) at half filling (L = 16 and 32) and at
#    n = 0.4 (L = 32 and 64), broken where the kind of q* changes, each branch
#    of n = 0.4 on 32 x 32 labelled by its q* (scripts/ordering-branches.awk).
# Usage: gnuplot -e "dir='build/pictures'; u='1.2'; u_c='1.3'; scripts='scripts'" scripts/pictures-studies.gp
if (!exists("dir")) dir = '.'
if (!exists("scripts")) scripts = 'scripts'
set datafile separator ','
set terminal pngcairo size 1500,520 enhanced font 'DejaVu Sans,12'

# Rows of the grid: qx/pi, qy/pi and one column.
map(column) = sprintf("< awk -F, '!/^#/ && $1 == \"matsubara\" {print $7/3.141592653589793, $8/3.141592653589793, %s}' %s", column, dir.'/near_instability.csv')

set output dir.'/chi_spin_near_instability.png'
set multiplot layout 1,3 title sprintf("Half filling, β = 5/|t|, 32 × 32 lattice, ν = 0: U = %s |t| = 0.9 U_c, U_c = %.4f |t|", u, u_c + 0)
set size ratio -1
set xrange [-1/32.:2-1/32.]
set yrange [-1/32.:2-1/32.]
set xtics 0,0.5,2
set ytics 0,0.5,2
set xlabel 'q_x / π'
set ylabel 'q_y / π'
set palette defined (0 '#ffffff', 1 '#fdd49e', 2 '#fc8d59', 3 '#d7301f', 4 '#7f0000')
set datafile separator ' '
set title 'χ_0(q, 0)  (1/|t|)'
plot map('$9') using 1:2:3 with image notitle
set title 'χ_s(q, 0) = χ_0 / (1 − Uχ_0)  (1/|t|)'
plot map('$11') using 1:2:3 with image notitle
set title 'enhancement χ_s / χ_0 = 1 / (1 − Uχ_0)'
plot map('$11/$9') using 1:2:3 with image notitle
unset multiplot

set datafile separator ','
set terminal pngcairo size 760,560 enhanced font 'DejaVu Sans,12'
set output dir.'/ordering_temperature.png'
set size noratio
set autoscale
unset xrange
unset yrange
set xtics auto
set ytics auto
set xrange [1:6]
set xlabel 'U  (|t|)'
set ylabel 'T*  (|t|)'
set logscale y
set key top left Left reverse
set grid
set title "RPA ordering temperature T*(U): U χ_0(q*, 0; T*) = 1\n(the filling held at every temperature)"
branches(file, L, what) = sprintf("< awk -F, -v L=%d -v what=%s -f %s/ordering-branches.awk %s", L, what, scripts, dir.'/'.file)
rows(file, L) = branches(file, L, 'rows')
set datafile separator ' '
plot rows('ordering_half.csv', 32) using 1:2 with linespoints pt 7 ps 0.6 lw 2 title 'half filling, 32 × 32: q* = (π, π)', \
     rows('ordering_half_16.csv', 16) using 1:2 with linespoints pt 6 ps 0.6 lw 1 dt 2 title 'half filling, 16 × 16', \
     rows('ordering_n04.csv', 32) using 1:2 with linespoints pt 5 ps 0.6 lw 2 title 'n = 0.4, 32 × 32', \
     rows('ordering_n04_64.csv', 64) using 1:2 with linespoints pt 4 ps 0.6 lw 1 dt 2 title 'n = 0.4, 64 × 64', \
     branches('ordering_n04.csv', 32, 'labels') using 1:2:3 with labels left offset 1,-0.8 tc lt 3 font ',10' notitle, \
     x / 4 with lines dt 2 lw 1.5 lc '#707070' title 'U/4 (χ_0 ≤ β/4)'
