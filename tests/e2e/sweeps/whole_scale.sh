#!/bin/bash
# A sweep of the whole scale, F-numbers 1 to 1000 (SweepGra: 999 points a pass, the stop never
# played), through a first-order low-pass at 1 kHz, stopped in its second pass (the register
# log shows where): the saved file holds all 999 points, point p F-number 1 + p at the level
# the filter gives there, and the Graph window draws them over its 540 pixels. (Below about
# 100 Hz, F-number 130, a burst of conversions is shorter than the tone's period and its peak
# lies below the tone's: the levels are checked from F-number 141 on.)
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
run_program whole_scale.txt SONOPROBE_DUT=lowpass:1000:1
[ "$status" -eq 0 ] || fail "exit status $status"
if recorded; then
  read -r played last < <(notes_played | tail -1 | awk -F: '{ n = split($2, f, " "); print n, f[n] }')
  [ "$played" -gt 1000 ] && [ "$played" -lt 1998 ] || fail "stopped after $played notes, expected in the second pass"
fi
[ -f "$work/whole.gen" ] || fail "no whole.gen"
header=$(od -An -td2 -j2 -N10 "$work/whole.gen" | tr -s ' ')
[ "$header" = " 0 999 1 1000 1" ] || fail "whole.gen header (curves, points, factor, stop, start):$header"

# Level of F-number f at block 2 through the filter: the chip plays f * 49716 * 2^4 / 2^20 Hz;
# 128 + 102 / sqrt(1 + r^2), r = tan(pi f / fs) / tan(pi 1000 / fs).
expected=$(awk 'BEGIN { pi = 3.14159265358979; fs = 49716
  for (p = 140; p < 999; p += 120) {
    hz = (1 + p) * fs * 16 / 1048576
    r = (sin(pi * hz / fs) / cos(pi * hz / fs)) / (sin(pi * 1000 / fs) / cos(pi * 1000 / fs))
    printf "%d %d %.2f\n", p, 1 + p, 128 + 102 / sqrt(1 + r * r) } }')
checks=""
while read -r p f want; do
  got=$("$build/gen2csv" "$work/whole.gen" | awk -F, -v p="$p" 'NR == p + 2 { print $2, $5 }')
  [ "${got% *}" = "$f" ] || fail "point $p is F-number ${got% *}, expected $f"
  near "point $p (F-number $f)" "${got#* }" "$want" 3
  x=$(awk -v p="$p" 'BEGIN { printf "%d", int(540.0 / 999 * p + 30.0) + 18 }')
  y=$(awk -v v="$want" 'BEGIN { printf "%d", int(525 - 2 * v + 0.5) + 23 }')
  checks+="has $x $((y - 6)) $x $((y + 6)) 9"$'\n'
done <<<"$expected"
check_shot graph.png <<<"$checks"
finish
