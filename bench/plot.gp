# Throughput against n, from the kernel benchmark's table:
#   gnuplot -e "table='bench/results/kernels.tsv'; picture='doc/throughput.png'" bench/plot.gp
set terminal pngcairo size 1000,440 font "DejaVu Sans,10"
set output picture
set datafile separator "\t"
set key bottom right
set logscale x 2
set logscale y 10
set format x "2^{%L}"
set xlabel "n (samples)"
set ylabel "butterflies per nanosecond"
set grid
set multiplot layout 1,2
# Column 3 is "2^k": take k, and n = 2^k.
n(s) = 2 ** real(s[3:])
# The rows of one form of one family, so that each line joins its own points.
rows(family, form) = sprintf("< awk -F'\t' '$1 == \"%s\" && $2 == \"%s\"' %s", family, form, table)
set title "natural order"
plot rows("natural", "plain") using (n(stringcolumn(3))):(1 / $5) with linespoints title "plain loop", \
     rows("natural", "two_lanes") using (n(stringcolumn(3))):(1 / $5) with linespoints title "two lanes", \
     rows("natural", "natural") using (n(stringcolumn(3))):(1 / $5) with linespoints title "dispatched (AVX2 here)", \
     rows("natural", "natural_single") using (n(stringcolumn(3))):(1 / $5) with linespoints title "dispatched, single precision"
set title "sequency and dyadic order"
plot rows("sequency", "plain") using (n(stringcolumn(3))):(1 / $5) with linespoints title "plain loops: butterfly, then gather", \
     rows("sequency", "natural") using (n(stringcolumn(3))):(1 / $5) with linespoints title "natural order, dispatched", \
     rows("sequency", "fast") using (n(stringcolumn(3))):(1 / $5) with linespoints title "sequency, the plan's network", \
     rows("dyadic", "fast") using (n(stringcolumn(3))):(1 / $5) with linespoints title "dyadic, the plan's network"
unset multiplot
