#!/bin/bash
# BURST GO with on time "5S" and off time "10": 5 s of tone, 10 ms of silence, repeated; a key
# in the second on time still lets its off time run, then the burst ends with the tone off.
# The frequency shows in yellow while the burst runs, in green after it.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
run_program burst.txt
[ "$status" -eq 0 ] || fail "exit status $status"

if recorded; then
  mapfile -t bursts < <(notes_played)
  [ "${#bursts[@]}" -eq 2 ] || fail "expected two on times, got ${#bursts[@]}: ${bursts[*]}"
  read -r on1 off1 <<<"${bursts[0]%%:*}"
  read -r on2 off2 <<<"${bursts[1]%%:*}"
  near "first on time (ms)" "$((off1 - on1))" 5000 2
  near "off time (ms)" "$((on2 - off1))" 10 2
  near "second on time (ms)" "$((off2 - on2))" 5000 2
  tone "$((on1 + 100))" "$((off1 - 100))"
  near "tone during the burst" "$hz" 437.72 0.05
  tone "$((off2 + 100))" "$((off2 + 3000))"
  near "silence after it" "$hz" 0 0
  [ "$(key_writes | awk -v t="$off2" '$1 > t && $2 == 1' | wc -l)" -eq 0 ] ||
    fail "the tone came on again after the burst"
fi

check_shot burst.png <<<"readout 18 373 344 469 14 2 440.0"
check_shot after.png <<<"readout 18 373 344 469 10 2 440.0"
finish
