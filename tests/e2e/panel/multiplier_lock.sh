#!/bin/bash
# The multiplier lock: after SWEEP start a MULTIPLIER change is refused, the choice springs back
# to "1", the chip keeps block 2, and the refusal holds the program for 2 s; the sweep time
# choices keep their own items when the unit changes.
source "$(dirname "$0")/../scripts/common.bash"
run_program multiplier_lock.txt
[ "$status" -eq 0 ] || fail "exit status $status"

if recorded; then
  # Every write of channel 1's block register after start-up keeps block 2 (a key-off writes the
  # whole register 0 and is left out).
  blocks=$(key_writes | awk '$1 >= 3500 && $2 $3 $4 != "000" { print $3 }' | sort -u | tr '\n' ' ')
  [ "$blocks" = "2 " ] || fail "blocks written: $blocks"
  # Key on at the ON click (3500 ms); key off only once the refusal's 2 s after 5000 ms are over.
  key_on_ms=$(key_writes | awk '$2 == 1 { print $1; exit }')
  key_off_ms=$(key_writes | awk -v on="$key_on_ms" '$1 > on && $2 == 0 { print $1; exit }')
  near "key on" "${key_on_ms:-0}" 3500 50
  [ "${key_off_ms:-0}" -ge 7000 ] && [ "${key_off_ms:-0}" -le 7100 ] ||
    fail "key off at ${key_off_ms:-none} ms, expected just after 5000 + 2000 ms"
  tone 3700 3900; near "tone before the refusal" "$hz" 437.72 0.05
  tone 6000 6900; near "the tone plays on during the refusal" "$hz" 437.72 0.05
fi

check_shot refused.png <<'CHECKS'
# MULTIPLIER back on "1", "4" raised; the frequency 440.0 in the tone-off green.
at 319 48 2
at 358 48 7
readout 18 373 344 469 10 2 440.0
CHECKS
check_shot times.png <<'CHECKS'
# sweeptime stays on "5" while sweeptimex moves from "20" to "100".
at 255 123 2
at 190 123 7
at 318 148 2
at 276 148 7
at 190 148 7
CHECKS
finish
