#!/bin/bash
# The top of the scale at factor 16. FREQ down from the top (765 Hz, F-number 1000) to 764 Hz
# keeps the F-number at 1000 (764 * 577 / 440 = 1001.9 would raise the tone), and the
# frequency window shows 1000 / (577 / 440) * 16 = 12201.0 whole, without its decimal, as
# "12201". SGshowfr over 995 to 1000 titles the frequency window "frequentie" while it runs
# (10 characters of 8 pixels centred on x 175: from x 135) and shows its five-digit frequencies;
# afterwards the window is "frequency" again (from x 139). The start/stop window shows the range,
# 995 / (577 / 440) * 16 = 12140.1 over 12201.0, as "12140" and "12201".
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
run_program readout_top.txt
[ "$status" -eq 0 ] || fail "exit status $status"
if recorded; then
  highest=$(fnum_writes | awk '$1 >= 3500 && $1 < 6000 { if ($2 > m) m = $2 } END { print m }')
  [ "$highest" = 1000 ] || fail "FREQ up and down at the top wrote F-number $highest"
fi
check_shot top.png <<<"readout 18 373 344 469 10 2 12201"
check_shot down.png <<<"readout 18 373 344 469 10 2 12201"
# The frequency window's title strip, rows 357-365: black text on green; the readouts'
# viewports: the frequency window's canvas from (18, 373), the start/stop window's from (206, 33)
# (its second number, 100 rows lower, read as one from (206, 133)).
check_shot show.png <<'CHECKS'
box 0 8 357 134 365 = none
has 135 357 142 365 0
has 207 357 214 365 0
box 0 215 357 341 365 = none
readout 18 373 344 469 9 2 12140
readout 206 33 494 215 1 2 12140
readout 206 133 494 215 9 2 12201
CHECKS
check_shot after.png <<'CHECKS'
box 0 8 357 138 365 = none
has 139 357 146 365 0
has 203 357 210 365 0
box 0 211 357 341 365 = none
CHECKS
finish
