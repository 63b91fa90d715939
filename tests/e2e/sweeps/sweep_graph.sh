#!/bin/bash
# A recorded sweep (SweepGra) through a first-order low-pass at 1 kHz: the Graph window's curve
# follows the filter's response. The sweep, over F-numbers 100 to 900, was stopped in its second
# pass (the register log shows where); the graph still holds the whole range, 800 points over
# 540 pixels, point p F-number 100 + p: those the second pass reached and the first pass's rest.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
run_program sweep_graph.txt SONOPROBE_DUT=lowpass:1000:1
[ "$status" -eq 0 ] || fail "exit status $status"

recorded || { finish; exit; }
mapfile -t sweeps < <(notes_played)
[ "${#sweeps[@]}" -eq 1 ] || fail "expected one sweep, got ${#sweeps[@]}"
read -r played last < <(echo "${sweeps[0]#*:}" | awk '{ print NF, $NF }')
[ "$played" -gt 900 ] && [ "$played" -lt 1500 ] && [ "$last" -gt 200 ] && [ "$last" -lt 800 ] ||
  fail "stopped after $played notes at F-number $last, expected in the second pass"
count=800

# Level of F-number f at block 4: the chip plays f * 49716 * 2^6 / 2^20 Hz; the bench reads
# 128 + 102 |H|, |H| = 1 / sqrt(1 + r^2), r = tan(pi f / fs) / tan(pi 1000 / fs). A level v
# lies on canvas row 525 - 2v; the canvas's interior starts at screen (18, 23).
checks=$(awk -v count="$count" 'BEGIN {
  pi = 3.14159265358979; fs = 49716
  for (p = 20; p < count; p += 60) {
    f = (100 + p) * fs * 64 / 1048576
    r = (sin(pi * f / fs) / cos(pi * f / fs)) / (sin(pi * 1000 / fs) / cos(pi * 1000 / fs))
    level = 128 + 102 / sqrt(1 + r * r)
    x = int(540.0 / count * p + 30.0) + 18
    y = int(525 - 2 * level + 0.5) + 23
    printf "has %d %d %d %d 9\nbox 9 %d 23 %d %d = none\n", x, y - 6, x, y + 6, x, x, y - 12
  }
}')
check_shot graph.png <<<"$checks"

# While it ran, the live plot in the SweepGraf window.
check_shot live.png <<'CHECKS'
has 100 305 550 479 9
CHECKS
finish
