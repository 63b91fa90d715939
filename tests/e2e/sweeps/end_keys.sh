#!/bin/bash
# The key that ends a sweep or a burst is handled as a command afterwards: F9 stops SweepGra and
# opens the Graph window with the curve; Up stops a burst and steps the frequency from 450 Hz to
# 460 Hz (F-number 603, 459.8 shown, green: the tone is off).
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
run_program end_keys.txt SONOPROBE_DUT=wire
[ "$status" -eq 0 ] || fail "exit status $status"

check_shot graph.png <<'CHECKS'
# the Graph window over the upper screen, curve 0 through a wire at level 229-230: canvas rows
# 65-67, screen 88-90
box 3 0 0 639 335 = none
has 60 86 600 92 9
CHECKS
check_shot burst_up.png <<<"readout 18 373 344 469 10 2 459.8"

if recorded; then
  # The sweep, then the burst: with both times at their start value 0 it switches as fast as
  # it runs, thousands of times.
  mapfile -t played < <(notes_played)
  [ "${#played[@]}" -gt 100 ] || fail "expected the sweep and a fast burst, got ${#played[@]}"
  read -r _ burst_end <<<"${played[-1]%%:*}"
  [ "$burst_end" != end ] || fail "the burst did not end"
  # After it the F-number becomes 603, with the tone off: Up was handled after the burst.
  after=$(fnum_writes | awk -v t="$burst_end" '$1 >= t { print $2 }' | tail -1)
  [ "$after" = "603" ] || fail "F-number after the burst: $after"
  # The burst plays the tone as the sweep left it, one F-number throughout.
  during=$(printf '%s\n' "${played[@]:1}" | sed 's/.*://' | sort -u | wc -l)
  [ "$during" -eq 1 ] || fail "the F-number changed during the burst"
fi
finish
