#!/bin/bash
# SweepMul fills curves 0-6 in colours 9-15, each a whole pass, and the eighth sweep records
# into curve 0 again, leaving one curve. Two "level -" steps (2 x 0.7526 dB, the chip's step)
# before each sweep put curve c at level 128 + 102 * 10^(-1.505 c / 20) through a wire: canvas
# row 525 - 2 level, screen row + 23.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
run_program sweep_multi.txt SONOPROBE_DUT=wire
[ "$status" -eq 0 ] || fail "exit status $status"

if recorded; then
  mapfile -t sweeps < <(notes_played)
  [ "${#sweeps[@]}" -eq 8 ] || fail "expected eight sweeps, got ${#sweeps[@]}"
  for s in "${sweeps[@]}"; do
    # Whole passes from 577 to 677, the stop included.
    [ "$(first_notes 3 "$s")" = "577 578 579" ] || fail "a pass starts at $(first_notes 3 "$s")"
    echo " ${s#*:} " | grep -q " 676 677 577 \| 676 677 $" || fail "a pass does not end at 677"
  done
fi

row_of() {   # attenuation steps -> screen row of the curve
  awk -v k="$1" 'BEGIN { printf "%d", 525 - 2 * (128 + 102 * 10 ^ (-0.7526 * k / 20)) + 23 + 0.5 }'
}
# x 200 of the canvas (screen 218): F-number 608.8, 464 Hz.
checks=""
for c in 0 1 2 3 4 5 6; do
  y=$(row_of $((2 * c)))
  checks+="has 218 $((y - 3)) 218 $((y + 3)) $((9 + c))"$'\n'
done
check_shot seven.png <<<"$checks"
y=$(row_of 14)
check_shot eight.png <<CHECKS
has 218 $((y - 3)) 218 $((y + 3)) 9
# curves 1-5 are gone (the grid is white, the axes yellow lie outside this region)
box 10 45 40 600 290 = none
box 11 45 40 600 290 = none
box 12 45 40 600 290 = none
box 13 45 40 600 290 = none
box 14 45 40 600 290 = none
CHECKS
finish
