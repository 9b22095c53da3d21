# Pictures drawn from lindhard-rpa's CSV by scripts/pictures.sh:
#  chi_spin_near_instability.png: chi0 and chi_s over the 32 x 32 zone at
#    nu = 0, each with its own colour range, and their ratio chi_s/chi0;
#  ordering_temperature.png: T*(U) at half filling (L = 16 and 32) and at a
#    second filling.
# Usage: gnuplot -e "dir='build/pictures'; u='1.2'; u_c='1.3'; mu='-0.4'" scripts/pictures-studies.gp
if (!exists("dir")) dir = '.'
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
set xlabel 'U  (|t|)'
set ylabel 'T*  (|t|)'
set logscale y
set key bottom right
set grid
set title "RPA ordering temperature T*(U): U χ_0(q*, 0; T*) = 1\nat fixed μ; the second curve's low points (U ≤ 2.5, q* = (0, 0)) are a finite-size effect"
rows(file) = sprintf("< awk -F, '!/^#/ && $2 == \"ordered\" {print $1, $3}' %s", dir.'/'.file)
set datafile separator ' '
plot rows('ordering_half.csv') using 1:2 with linespoints pt 7 ps 0.6 lw 2 title 'half filling, 32 × 32', \
     rows('ordering_half_16.csv') using 1:2 with linespoints pt 6 ps 0.6 lw 1 dt 2 title 'half filling, 16 × 16', \
     rows('ordering_n04.csv') using 1:2 with linespoints pt 5 ps 0.6 lw 2 \
       title sprintf('μ = %.4f |t| (n = 0.4 at T = 0.1 |t|), 32 × 32', mu + 0)
