#!/bin/bash
# SWEEP GO steps the tone: 100 -> 103 LIN plays 100, 101, 102, 100, ...; the falling range
# 103 -> 100 plays 103, 102, 101, 103, ...; log from 100 plays 100, 105, 110, 115, 121, ... (the
# truncations of 105.0, 110.25, 115.76, 121.55); the stop is never played. The start/stop
# window shows the range while the sweep runs.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
run_program sweep_steps.txt
[ "$status" -eq 0 ] || fail "exit status $status"

if recorded; then
  mapfile -t sweeps < <(notes_played)
  [ "${#sweeps[@]}" -eq 3 ] || fail "expected three sweeps, got ${#sweeps[@]}: ${sweeps[*]}"
  check_sweep() {   # index, stop, expected first notes
    local got
    got=$(first_notes "$(echo "$3" | wc -w)" "${sweeps[$1]}")
    [ "$got" = "$3" ] || fail "sweep $1 played: $got, expected $3"
    never_plays "$2" "${sweeps[$1]}" || fail "sweep $1 played its stop $2"
  }
  check_sweep 0 103 "100 101 102 100 101 102 100 101 102"
  check_sweep 1 100 "103 102 101 103 102 101 103 102 101"
  check_sweep 2 153 "100 105 110 115 121 127 134 140 147 100 105 110"
  # The tone sounds during each sweep and stops with it: 100 .. 102 are 75.9 .. 77.4 Hz.
  read -r start end _ <<<"${sweeps[0]%%:*}"
  tone "$((start + 50))" "$((end - 10))"
  near "tone of the LIN sweep" "$hz" 76.6 1.5
  tone "$((end + 50))" "$((end + 300))"
  near "silence after the key" "$hz" 0 0
fi

check_shot range.png <<'CHECKS'
# The start/stop window's canvas: 76.3 Hz (F-number 100) in blue on top, 78.5 Hz in light blue below
readout 206 33 494 110 1 2 76.3
has 206 150 494 214 9
box 1 206 111 494 214 = none
CHECKS

finish
