# Mflop/s (5 N log2 N / t, median of the rounds) against N for every FFT
# implementation measured by lindhard_bench_peers, sign -1 (FFTW_FORWARD).
# Usage: gnuplot -e "csv='build-peers/peers.csv'; out='build-peers/performance.png'" scripts/plot-performance.gp
# (`make bench-peers`; `make docs-performance` copies the plot into docs/images)
if (!exists("csv")) csv = 'build-peers/peers.csv'
if (!exists("out")) out = 'build-peers/performance.png'
set datafile separator ','
set terminal pngcairo size 1100,520 font 'sans,10' noenhanced
set output out
set multiplot layout 1,2 title 'Complex double FFT, one core, sign -1 (5 N log2 N / t, median of rounds)'
impls = 'lindhard|lindhard plain|lindhard avx512|FFTW_ESTIMATE|FFTW_MEASURE|KissFFT'
label(i) = system("echo '".impls."' | tr '|' '\\n' | sed -n ".i."p")
set logscale x 2
set format x '2^%L'
set xlabel 'N (complex values)'
set ylabel 'Mflop/s'
set grid
set key top right
set yrange [0:*]
set title 'complex_fft (1D)'
# The rows of one kind and implementation, sign -1, from the CSV.
rows(kind, impl) = sprintf("< awk -F, '$1 == \"%s\" && $4 == -1 && $5 == \"%s\"' %s", kind, impl, csv)
plot for [i=1:6] rows('1d', label(i)) using 3:8 with linespoints title label(i)
set title 'complex_fft_2d (N1 = N2, N = N1 N2)'
set xlabel 'N = N1 x N2'
plot for [i=1:6] rows('2d', label(i)) using ($2*$3):8 with linespoints title label(i)
unset multiplot
