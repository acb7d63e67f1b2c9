# CPU per queue change and change-to-wire latency against the printer count,
# the client beside its essential-work baseline; bars span the runs.
#   gnuplot -e "data='plot.dat'; out='plot.png'" plot.gp
set terminal pngcairo size 1400,600 font ",11"
set output out
set multiplot layout 1,2 title "Pelorin against the essential work (median of the runs, bars: min to max)"
set logscale xy
set xrange [0.7:5000]
set grid
set key top left
set xlabel "printers"
set format y "%g"

set title "CPU per queue change"
set ylabel "ms"
plot data using 1:2:3:4 with yerrorlines lw 2 pt 7 title "Pelorin", \
     data using 1:5:6:7 with yerrorlines lw 2 pt 5 title "baseline"

set title "change to QUEUE on the wire (last printer)"
set ylabel "ms"
plot data using 1:8:9:10 with yerrorlines lw 2 pt 7 title "Pelorin", \
     data using 1:11:12:13 with yerrorlines lw 2 pt 5 title "baseline"

unset multiplot
