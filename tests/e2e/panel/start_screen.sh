#!/bin/bash
# Start-up: the title screen first, for 3 s, then graphics with only the main window (640 x 251
# with the white title), every choice on its start item, the cross-hatch desktop below; the
# tone is silent; the script's end leaves with status 0. Without a card the same.
source "$(dirname "$0")/../scripts/common.bash"
run_program start.txt

[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "Sonoprobe 1.41" "$work/out" || fail "no title line in the output: $(cat "$work/out")"

if recorded; then
  # Nothing reaches the chip before the title screen's 3 s are over.
  first_ms=$(log_writes | head -1 | cut -d' ' -f1)
  [ -n "$first_ms" ] && [ "$first_ms" -ge 3000 ] || fail "first register write at ${first_ms:-none} ms"
  # The tone is set up keyed off: channel 1 at F-number 577 (0x241), block 2.
  log_writes | grep -q " a0 41$" || fail "no F-number low byte 0x41"
  log_writes | grep -q " b0 0a$" || fail "no block 2 / F-number high bits without key-on"
  [ -z "$(key_writes | awk '$2 == 1')" ] || fail "the tone was keyed on"
  tone 3200 3500
  near "level at start" "$db" -999 0.5
fi

check_shot start.png <<'CHECKS'
# Only the main window: it covers rows 0..250 over the whole width, the desktop the rest.
box 3 0 0 639 250 = none
only 0 251 639 479 0 3
has 0 251 639 479 3
# The title strip is pressed-in green; the white title "Sonoprobe 1.41" sits in its middle.
at 10 10 2
box 15 6 6 633 16 = 263 8 372 15
# Start items pushed in (green), their neighbours raised (grey): MULTIPLIER on "1", the rest
# on their first items.
at 319 48 2
at 290 48 7
at 26 73 2
at 39 73 7
at 224 23 2
at 261 23 7
at 190 123 2
at 203 123 7
at 190 148 2
at 203 148 7
at 360 123 2
at 389 123 7
at 363 173 2
at 392 173 7
at 106 203 2
at 127 203 7
at 106 228 2
at 127 228 7
CHECKS
# Without a sound card the program starts the same and shows the same screen.
mv "$work/start.png" "$work/start_with_card.png"
run_program start.txt SONOPROBE_CARD=none
[ "$status" -eq 0 ] || fail "exit status $status without a card"
cmp -s "$work/start.png" "$work/start_with_card.png" || fail "the start screen differs without a card"
finish
