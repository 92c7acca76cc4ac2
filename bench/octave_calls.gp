# Time per call in Octave against n, from the table that bench/octave_bench.m writes and then draws
# with this script:
#   gnuplot -e "table='bench/results/octave_calls.tsv'; picture='doc/octave_calls.png'; dyadic=1" bench/octave_calls.gp
# dyadic=0 leaves out the curve of dyadic order, for a module that does not have it.
if (!exists("dyadic")) dyadic = 1
set terminal pngcairo size 900,600 font "DejaVu Sans,10"
set output picture
set datafile separator "\t"
set datafile missing "NaN"
set key top left reverse Left spacing 1.2
set logscale x 2
set logscale y 10
set format x "2^{%L}"
set xrange [1.6:2**24 * 1.25]
set xtics 1, 4
set mxtics 2
set yrange [1e-6:30]
set ytics ("1 µs" 1e-6, "10 µs" 1e-5, "100 µs" 1e-4, "1 ms" 1e-3, "10 ms" 1e-2, "100 ms" 1e-1, \
           "1 s" 1, "10 s" 10)
set grid xtics ytics
set xlabel "n, samples in the column"
set ylabel "time per call"
set title "Octave: one column of n random doubles (a vector runs on one thread)"

# Columns 2, 3, 4 of the table: quelt in sequency, natural and dyadic order.
array quelt_title[4] = ["", "quelt(x): sequency order", "quelt(x, 2): natural (Hadamard) order", \
                        "quelt(x, 'dyadic'): dyadic (Paley) order"]
array quelt_colour[4] = ["", "#2166ac", "#67a9cf", "#1b7837"]
array quelt_point[4] = [0, 5, 4, 6]

# The table's first line names the columns.
plot table using 1:6 every ::1 with linespoints lw 2 pt 9 lc rgb "#b2182b" title "hadamard(n) * x, with H made beforehand", \
     table using 1:5 every ::1 with linespoints lw 2 pt 7 lc rgb "#ef8a62" title "the butterfly in m-code (natural order)", \
     for [c = 2:(dyadic ? 4 : 3)] table using 1:c every ::1 with linespoints lw 2 pt quelt_point[c] \
         lc rgb quelt_colour[c] title quelt_title[c], \
     table using 1:8 every ::1 with lines lw 2 dt 2 lc rgb "#555555" title "a module that only copies x into its result", \
     table using 1:7 every ::1 with lines lw 2 dt 3 lc rgb "#999999" title "zeros(n, 1): the host creating an array of n doubles"
