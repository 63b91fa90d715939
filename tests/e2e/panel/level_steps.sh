#!/bin/bash
# Level: 64 presses of "level -" take both operators to 63 steps of 0.75 dB; the attenuation
# readout shows 47.25 dB (with its one decimal, 47.2) and the line output is 47.25 dB down; a further press changes nothing.
source "$(dirname "$0")/../scripts/common.bash"
run_program level.txt
[ "$status" -eq 0 ] || fail "exit status $status"

if recorded; then
  # The chip's total-level step is nominally 0.75 dB (exactly 6.02 / 8 = 0.7526 dB), and at
  # -47 dB its output samples are small enough for their rounding to take another 0.3 dB: the
  # model measures 47.72 dB, so the check allows half a decibel.
  down_by() { awk -v a="$full" -v b="$db" 'BEGIN { print a - b }'; }
  tone 3700 4400; full="$db"
  tone 6900 7400; near "attenuation after 64 presses" "$(down_by)" 47.25 0.5
  near "pitch unchanged" "$hz" 437.72 0.05
  tone 7600 8400; near "attenuation after 65 presses" "$(down_by)" 47.25 0.5

  # Total level registers of channel 1's operators (0x40 modulator, 0x43 carrier): the last
  # values written hold the 63 steps in their low 6 bits.
  for reg in 40 43; do
    last=$(log_writes | awk -v r="$reg" '$2 == r { v = $3 } END { print v }')
    [ $((16#${last:-0} & 63)) -eq 63 ] || fail "register 0x$reg ends at 0x$last"
  done
fi

# The attenuation window (400, 350) shows 47.25 with one decimal ("%.1f" gives 47.2) in grey at
# size 2 (the window's width 200 / 100).
for shot in level.png more.png; do
  check_shot "$shot" <<'CHECKS'
readout 418 373 594 469 7 2 47.2
at 400 350 15
CHECKS
done
finish
