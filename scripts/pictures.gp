# Draws the pictures from the CSV of examples/susceptibility_map into the
# folder `out` (`make pictures`: build/pictures; `make docs-images` copies them
# into docs/images).
# Usage: gnuplot -e "csv='map.csv'; out='build/pictures'" scripts/pictures.gp
if (!exists("csv")) csv = 'susceptibility_map.csv'
if (!exists("out")) out = '.'

set datafile separator ','
set terminal pngcairo size 720,600 enhanced font 'DejaVu Sans,12'

# Rows of one quantity at one Matsubara index: qx/pi, qy/pi, Re value.
grid(q, m) = sprintf("< awk -F, '$1==\"%s\" && $2==\"%s\" {print $3/4, $4/4, $7}' %s", q, m, csv)

set size ratio -1
set xrange [-0.125:1.875]
set yrange [-0.125:1.875]
set xtics 0,0.25,1.75
set ytics 0,0.25,1.75
set xlabel 'q_x / π'
set ylabel 'q_y / π'
set cblabel 'Re χ  (1/|t|)'
set palette defined (0 '#ffffff', 1 '#fdd49e', 2 '#fc8d59', 3 '#d7301f', 4 '#7f0000')
set datafile separator ' '

set output out.'/chi_spin_nu1.png'
set title 'RPA spin susceptibility χ_s(q, iν_1), U = 2, β = 1'
plot grid('chi_spin', '1') using 1:2:3 with image notitle

set output out.'/chi0_nu1.png'
set title 'Bare susceptibility χ_0(q, iν_1), β = 1'
plot grid('chi0', '1') using 1:2:3 with image notitle

# The continued chi0 at (pi, pi) on the line w = x + 0.05i.
set size ratio 0
set size 1,1
set autoscale
set xrange [-10:10]
set xtics auto
set ytics auto
set xlabel 'ω  (w = ω + 0.05 i)'
set ylabel 'χ_0((π, π), w)'
set key top right
set grid
set title "χ_0 at q = (π, π), continued by the four-point Padé fraction\nfitted on the report's frequencies i(2n+1)π/β, n = 0..3"
set output out.'/chi0_pade_real_axis.png'
pade = sprintf("< awk -F, '$1==\"chi0_pade\" {print $5, $7, $8}' %s", csv)
plot pade using 1:2 with lines lw 2 title 'Re', \
     pade using 1:3 with lines lw 2 title 'Im'
