#!/bin/bash
# STOP: the tone stops at once, the title screen shows again for 3 s, and the program ends with
# exit status 0 before the rest of the script.
source "$(dirname "$0")/../scripts/common.bash"
run_program stop.txt
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(grep -o "Sonoprobe 1.41" "$work/out" | wc -l)" -eq 2 ] ||
  fail "the title should show twice: $(cat "$work/out")"
[ ! -e "$work/never.png" ] || fail "the script went on after STOP"

if recorded; then
  tone 3700 4400; near "tone before STOP" "$hz" 437.72 0.05
  # After the key-off the chip's release leaves only the last bits of its envelope: 60 dB and
  # more below the tone.
  tone 4600 7400; below "level after STOP" "$db" -75
  # STOP at 4500 ms, then 3 s of title screen: the recording ends at 7.5 s.
  bytes=$(stat -c %s "$work/line.wav")
  near "end of the run (ms)" "$(ms_of_sample $(( (bytes - 44) / 2 )))" 7500 30
  # The chip reset at STOP keys channel 1 off.
  key_writes | awk '$1 >= 4500 && $1 < 4600 && $2 == 0 { found = 1 } END { exit !found }' ||
    fail "no key-off at STOP"
fi

finish
