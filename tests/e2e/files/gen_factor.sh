#!/bin/bash
# A sweep file plays at its own frequencies: a multigraph sweep recorded at factor 16 (block 6)
# through a wire over F-numbers 577 to 681 (105 points) is saved, the multiplier set to 1, the
# file loaded and the pointer put on its curve at canvas x 141: F(x) = 577 + (141 - 30) /
# (540 / 105) = 598.58. The register log shows F-number 598 in block 6 (the block of factor 16);
# the line output plays 598 * 49716 * 2^8 / 2^20 = 7258.4 Hz, and the frequency window shows
# 598.58 / (577 / 440) * 16 = 7303.3 in magenta. A second run marks a range before the load:
# the multiplier is locked, so the block stays 2 and the file's factor only shows.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"

# The cursor's note: "<ms> <F-number> <block>" of the last write of 0xB0.
cursor_note() {
  read -r ms fnum < <(fnum_writes | tail -1)
  block=$(key_writes | tail -1 | awk '{ print $3 }')
}

run_program gen_factor.txt SONOPROBE_DUT=wire
[ "$status" -eq 0 ] || fail "exit status $status"
[ -f "$work/f16.gen" ] || fail "no f16.gen"
[ "$(od -An -tu2 -j6 -N2 "$work/f16.gen" | tr -d ' ')" = 16 ] || fail "f16.gen does not hold the factor 16"
if recorded; then
  cursor_note
  [ "$fnum $block" = "598 6" ] || fail "the cursor played F-number $fnum in block $block, expected 598 in 6"
  tone "$((ms + 20))" "$((ms + 180))"
  near "the cursor's tone (Hz)" "$hz" 7258.4 3
fi
check_shot cursor.png <<<"readout 18 373 344 469 13 2 7303.3"

# F2 before the load, the Graph window back in front (F9); the note shows for 2 s after it.
sed -e 's/^click 9 187$/key F2\nwait 700\nkey F9\nwait 500\nclick 9 187/' \
  -e 's/^shot loaded.png$/shot loaded.png\nwait 1500/' "$own/gen_factor.txt" >"$work/locked.txt"
rm -f "$work/f16.gen"
run_program "$work/locked.txt" SONOPROBE_DUT=wire
[ "$status" -eq 0 ] || fail "locked run: exit status $status"
if recorded; then
  cursor_note
  [ "$fnum $block" = "598 2" ] || fail "locked: the cursor played F-number $fnum in block $block, expected 598 in 2"
fi
# The note in the message window at (300, 300): its third line, below the Graph window, black
# text in the white pane.
check_shot loaded.png <<'CHECKS'
only 308 337 480 345 0 15
has 308 337 480 345 0
CHECKS
check_shot cursor.png <<<"readout 18 373 344 469 13 2 7303.3"
finish
