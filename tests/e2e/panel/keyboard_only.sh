#!/bin/bash
# Without a mouse (SONOPROBE_MOUSE=off) the program is worked with the keyboard pointer and the
# command keys alone: the pointer clicks " ON", Scroll Lock hands Enter and Esc to the commands,
# F1 opens the help window, and the pointer's Esc (its middle button) closes it; a recorded
# sweep is marked, run and shown in the Graph window with the command keys.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
run_program keyboard_only.txt SONOPROBE_MOUSE=off SONOPROBE_DUT=wire
[ "$status" -eq 0 ] || fail "exit status $status"

if recorded; then
  # Key-on by the click at 3.7 s, again by Enter at 4.2 s, key-off by Enter at 4.5 s.
  got=$(key_writes | awk '$1 >= 3500 && $1 < 5000 { printf "%s%s", sep, $1 ":" $2; sep = " " }')
  [ "$got" = "3700:1 4200:1 4500:0" ] || fail "key-on bits at their times (ms): $got"
fi

check_shot pointer.png <<'CHECKS'
# The arrow's white outline at its tip (31, 28) and along its top edge, black inside.
at 31 28 15
at 35 28 15
at 33 30 0
CHECKS
check_shot help.png <<'CHECKS'
# The help window at (300, 20) with its text; the arrow still at " ON".
at 300 20 15
has 320 45 580 60 0
at 31 28 15
CHECKS
# Where the help window's corner was, the main window's face again.
check_shot help_closed.png <<<"at 300 20 7"
check_shot help_again.png <<'CHECKS'
at 300 20 15
has 320 45 580 60 0
at 447 28 15
CHECKS
check_shot help_gone.png <<<"at 300 20 7"
# The Graph window over the upper screen, curve 0 (colour 9) through the wire at level 229-230.
check_shot graph.png <<'CHECKS'
box 3 0 0 639 335 = none
has 60 86 600 92 9
CHECKS
if recorded; then
  notes=$(notes_played | tail -1)
  [ "$(first_notes 4 "$notes")" = "577 578 579 577" ] || fail "the sweep's notes: $notes"
fi
finish
