# Time per call in Octave against n, from the table that bench/octave_bench.m writes and then draws
# with this script:
#   gnuplot -e "table='bench/results/octave_calls.tsv'; picture='doc/octave_calls.png'" bench/octave_calls.gp
set terminal pngcairo size 900,600 font "DejaVu Sans,10"
set output picture
set datafile separator "\t"
set datafile missing "NaN"
set key top left reverse Left spacing 1.2
set logscale x 2
set logscale y 10
set format x "2^{%L}"
set xrange [6:2**24 * 1.25]
set xtics 2, 4
set mxtics 2
set yrange [1e-7:30]
set ytics ("100 ns" 1e-7, "1 µs" 1e-6, "10 µs" 1e-5, "100 µs" 1e-4, "1 ms" 1e-3, "10 ms" 1e-2, "100 ms" 1e-1, \
           "1 s" 1, "10 s" 10)
set grid xtics ytics
set xlabel "n, samples in the column"
set ylabel "time per call"
set title "Octave: one column of n random doubles (a vector runs on one thread)"

# The table's first line names the columns: n, sequency, natural, dyadic, mex_sequency, mex_natural,
# create_only, handed_back, mcode, hadamard.
plot table using 1:10 every ::1 with linespoints lw 2 pt 9 lc rgb "#b2182b" title "hadamard(n) * x, with H made beforehand", \
     table using 1:9 every ::1 with linespoints lw 2 pt 7 lc rgb "#ef8a62" title "the butterfly in m-code (natural order)", \
     table using 1:2 every ::1 with linespoints lw 2 pt 5 lc rgb "#2166ac" title "quelt(x): sequency order", \
     table using 1:3 every ::1 with linespoints lw 2 pt 4 lc rgb "#67a9cf" title "quelt(x, 2): natural (Hadamard) order", \
     table using 1:4 every ::1 with linespoints lw 2 pt 6 lc rgb "#1b7837" title "quelt(x, 'dyadic'): dyadic (Paley) order", \
     table using 1:6 every ::1 with lines lw 2 dt 4 lc rgb "#762a83" title "the same source as a MEX module, quelt.mex (natural order)", \
     table using 1:7 every ::1 with lines lw 2 dt 2 lc rgb "#555555" title "a MEX module that only creates its result", \
     table using 1:8 every ::1 with lines lw 2 dt 3 lc rgb "#999999" title "y = x, an array handed back"
