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

set output out.'/chi0_nu1.png'
set title 'Bare susceptibility χ_0(q, iν_1), β = 1'
plot grid('chi0', '1') using 1:2:3 with image notitle

# On this model chi_s and chi0 differ by a few per cent at most, which no map
# of chi_s itself shows: the RPA factors chi_s/chi0 = 1/(1 - U chi0) and
# chi_c/chi0 = 1/(1 + U chi0) are drawn instead, on one colour scale centred
# on 1, each cell with its value. Where chi0 = 0 (q = 0) the factor is its
# limit, 1. Relies on the chi0 row of a cell coming before the others.
factor(q, m) = sprintf("< awk -F, '$2==\"%s\" && $1==\"chi0\" {c[$3,$4]=$7} $2==\"%s\" && $1==\"%s\" {print $3/4, $4/4, (c[$3,$4] == 0 ? 1 : $7/c[$3,$4])}' %s", m, m, q, csv)
set terminal pngcairo size 1280,600 enhanced font 'DejaVu Sans,12'
set output out.'/chi_spin_nu1.png'
set multiplot layout 1,2 title 'RPA factors at iν_1 = 2πi/β, U = 2, β = 1: spin enhanced, charge suppressed, most at (π, π)'
set palette defined (0.96 '#2166ac', 0.975 '#67a9cf', 0.99 '#d1e5f0', 1 '#f7f7f7', 1.01 '#fddbc7', 1.025 '#ef8a62', 1.04 '#b2182b')
set cbrange [0.96:1.04]
set cbtics 0.96,0.01,1.04 format '%.2f'
unset cblabel
set title 'χ_s / χ_0 = 1 / (1 − Uχ_0)'
plot factor('chi_spin', '1') using 1:2:3 with image notitle, \
     '' using 1:2:(sprintf('%.3f', $3)) with labels font ',9' notitle
set title 'χ_c / χ_0 = 1 / (1 + Uχ_0)'
plot factor('chi_charge', '1') using 1:2:3 with image notitle, \
     '' using 1:2:(sprintf('%.3f', $3)) with labels font ',9' notitle
unset multiplot
set terminal pngcairo size 720,600 enhanced font 'DejaVu Sans,12'
unset cbrange
unset cbtics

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
