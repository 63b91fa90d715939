#!/bin/bash
# The small window handlers, clicked: GraphWindow opens the graph window over the whole upper
# screen, its "-" closes it and the main window is in front again; the attenuation window's
# "-" closes it and the desktop comes back.
source "$(dirname "$0")/../scripts/common.bash"
run_program windows.txt
[ "$status" -eq 0 ] || fail "exit status $status"

check_shot graph.png <<'CHECKS'
# (0, 0)-(639, 335): no desktop left above row 336, the desktop below it.
box 3 0 0 639 335 = none
has 0 336 639 479 3
# Its title strip, with the white title "Graph", and its canvas with the graph: black, the
# yellow y axis at canvas x 22 (screen 40).
at 10 10 2
has 300 7 340 15 15
at 311 200 0
at 40 150 14
CHECKS
check_shot closed.png <<'CHECKS'
# The main window again, with its title, and the desktop where the graph window reached below it.
box 15 6 6 633 16 = 263 8 372 15
only 0 251 639 479 0 3
CHECKS
check_shot atten.png <<'CHECKS'
at 400 350 15
# One step down, 0.75 dB, shown with one decimal.
readout 418 373 594 469 7 2 0.8
CHECKS
check_shot atten_closed.png <<'CHECKS'
only 0 251 639 479 0 3
CHECKS
finish
