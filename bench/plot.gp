# Throughput against n, plain against fast, from the butterfly benchmark's table:
#   gnuplot -e "table='bench/results/kernels.tsv'; picture='doc/throughput.png'" bench/plot.gp
set terminal pngcairo size 1000,440 font "DejaVu Sans,10"
set output picture
set datafile separator "\t"
set key top left
set logscale x 2
set logscale y 10
set format x "2^{%L}"
set xlabel "n (samples)"
set grid
set multiplot layout 1,2
# Column 3 is "2^k": take k, and n = 2^k.
n(s) = 2 ** real(s[3:])
set title "fwht: butterflies per nanosecond"
plot table using (stringcolumn(1) eq "fwht" && stringcolumn(2) eq "plain" ? n(stringcolumn(3)) : NaN):(1 / $5) with linespoints title "plain loop", \
     table using (stringcolumn(1) eq "fwht" && stringcolumn(2) eq "sse2" ? n(stringcolumn(3)) : NaN):(1 / $5) with linespoints title "SSE2", \
     table using (stringcolumn(1) eq "fwht" && stringcolumn(2) eq "fast" ? n(stringcolumn(3)) : NaN):(1 / $5) with linespoints title "fast (AVX2 here)"
set title "sequency reordering: elements per nanosecond"
plot table using (stringcolumn(1) eq "order" && stringcolumn(2) eq "plain" ? n(stringcolumn(3)) : NaN):(1 / $5) with linespoints title "plain gather", \
     table using (stringcolumn(1) eq "order" && stringcolumn(2) eq "fast" ? n(stringcolumn(3)) : NaN):(1 / $5) with linespoints title "tiles"
unset multiplot
