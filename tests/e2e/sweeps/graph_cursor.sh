#!/bin/bash
# The Graph window's cursor: the tone follows the pointer along the curve and stays when the
# pointer leaves it; the frequency under the pointer shows in magenta; a left click on the curve
# writes its frequency in yellow.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
run_program graph_cursor.txt SONOPROBE_DUT=wire
[ "$status" -eq 0 ] || fail "exit status $status"

if recorded; then
  # ON keys the tone on where the pass left the chip, at its stop 677; then the cursor: 597 at
  # canvas x 140, 627 at x 300, and nothing off the curve or at the click.
  mapfile -t sweeps < <(notes_played)
  [ "${#sweeps[@]}" -eq 2 ] || fail "expected the pass and the tone, got ${#sweeps[@]}"
  [ "${sweeps[1]#*:}" = " 677 597 627" ] || fail "the cursor played:${sweeps[1]#*:}"
  # F-number * 49716 / 2^18 * 4 Hz at block 2
  start=$(fnum_writes | awk '$2 == 597 { t = $1 } END { print t }')
  tone "$((start + 20))" "$((start + 450))"
  near "tone at F-number 597" "$hz" 452.87 0.3
  start=$(fnum_writes | awk '$2 == 627 { t = $1 } END { print t }')
  tone "$((start + 20))" "$((start + 1400))"
  near "tone at F-number 627, also off the curve" "$hz" 475.63 0.3
fi

check_shot cursor.png <<'CHECKS'
# 597.6 / 1.3113636 = 455.7 Hz in the frequency window, in magenta
readout 18 373 344 469 13 2 455.7
# the mark: canvas (140, 62..66), screen (158, 85..89)
at 158 86 13
CHECKS
check_shot label.png <<'CHECKS'
# the label's stem above the click at canvas (400, 66): screen x 418, rows 81..89
at 418 84 14
# its text from canvas (390, 51), screen (408, 74)
has 405 70 460 80 14
# the cursor's mark at x 300 was erased when the pointer left the curve
box 13 310 80 330 92 = none
CHECKS
finish
