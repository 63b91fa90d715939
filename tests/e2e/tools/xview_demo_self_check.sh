#!/bin/bash
# The toolkit demonstration's own check, that the screen equals the windows drawn afresh, must
# neither disturb the screen nor be fooled by what is not the windows' own drawing:
#   - without a mouse the keyboard pointer's arrow is drawn into the screen; the check leaves it
#     out and leaves no copy of it behind, so moving the arrow and then opening a window gives
#     only matching steps;
#   - a text field's edit box reaches one column past the field's own repaint, and what the
#     editor last drew there stays; the check leaves that column out, also after the window
#     has moved, been covered and raised again.
# Each case: a name, the settings, the script. Every step must match, and the run ends with 0.
# Arguments: the program (unused here) and the build directory.
source "$(dirname "$0")/../scripts/common.bash"
demo="$build/xview-demo"

keyboard_pointer='wait 50
key Right Right Right Down Down
wait 50
key 1
wait 50
key Left Left Up
wait 50
key c
wait 50'

# Gamma at (330, 90): its Step field's box runs from x 382 to 429, rows 164-171. Five digits
# leave the cursor's underscore in the last cell when Enter accepts 100.
edited_field='move 300 300
wait 50
key 3
wait 50
click 400 168
wait 20
type 00100
key Enter
wait 50
move 450 100
press left
wait 20
move 420 130
wait 20
release left
wait 50
key 2
wait 50
key 3
wait 50'

names=("keyboard pointer" "edited field")
settings=("SONOPROBE_MOUSE=off" "SONOPROBE_MOUSE=on")
scripts=("$keyboard_pointer" "$edited_field")
least_steps=(2 5)

for i in "${!names[@]}"; do
  name=${names[$i]} least=${least_steps[$i]}
  printf '%s\n' "${scripts[$i]}" >"$work/script.txt"
  (cd "$work" && env "${settings[$i]}" SONOPROBE_DISPLAY=headless SONOPROBE_SCRIPT="$work/script.txt" \
     "$demo" >"$work/out" 2>"$work/err")
  status=$?
  steps=$(grep -c '^step ' "$work/out")
  if [ "$status" -ne 0 ] || grep -v 'matches the windows drawn afresh$' "$work/out" | grep -q . ||
     [ "$steps" -lt "$least" ]; then
    fail "$name: status $status, $steps steps (at least $least)"
    cat "$work/out" "$work/err" >&2
  fi
done
finish
