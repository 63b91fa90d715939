#!/bin/bash
# The toolkit's demonstration program, scripted: three overlapping windows are opened, one is
# raised from behind, moved by its title, resized by its grip, and windows are sent back and
# closed. After every step the screen must equal the same windows drawn afresh, back to front,
# on a new desktop (the demo compares pixel for pixel and says so), the ring must be in the
# expected order, and with only Desk left the heap's largest free block is what it was.
# Arguments: the program (unused here) and the build directory.
source "$(dirname "$0")/../scripts/common.bash"
demo="$build/xview-demo"

cat >"$work/script.txt" <<'SCRIPT'
# the loop's opening wait for a release reads the first pointer state
move 300 300
wait 50
# Desk's buttons open Alpha, Beta and Gamma (a click on Desk raises it first)
click 30 40
wait 50
click 80 40
wait 50
click 130 40
wait 50
# Alpha is behind three windows; a click where it shows raises it
click 280 100
wait 50
# move Alpha by its title
move 300 70
press left
wait 20
move 320 95
wait 20
move 340 120
wait 20
release left
wait 50
# resize Alpha by its grip
move 417 287
press left
wait 20
move 457 317
wait 20
release left
wait 50
# send Alpha to the back, close Gamma with the middle button, raise Beta by key
key b
wait 50
click 500 250 middle
wait 50
key 2
wait 50
# close Beta and Alpha, leaving Desk
key c
wait 50
key 1
wait 50
key c
wait 50
SCRIPT

(cd "$work" && SONOPROBE_DISPLAY=headless SONOPROBE_SCRIPT="$work/script.txt" "$demo" \
   >"$work/out" 2>"$work/err")
status=$?
[ "$status" -eq 0 ] || stop "exit status $status"

grep -v 'matches the windows drawn afresh$' "$work/out" | grep -q . &&
  stop "a step where the screen differs from the windows drawn afresh"

# The ring after each step, front to back, with each window's place and size.
sed -e 's/^step [0-9]*: ring \(.*\); beeps.*/\1/' "$work/out" >"$work/rings"
cat >"$work/expected" <<'RINGS'
Desk@8,8+230x170
Alpha@120,60+260x180 Desk@8,8+230x170
Beta@220,140+260x180 Desk@8,8+230x170 Alpha@120,60+260x180
Gamma@330,90+240x200 Desk@8,8+230x170 Beta@220,140+260x180 Alpha@120,60+260x180
Alpha@120,60+260x180 Gamma@330,90+240x200 Desk@8,8+230x170 Beta@220,140+260x180
Alpha@160,110+260x180 Gamma@330,90+240x200 Desk@8,8+230x170 Beta@220,140+260x180
Alpha@160,110+300x210 Gamma@330,90+240x200 Desk@8,8+230x170 Beta@220,140+260x180
Gamma@330,90+240x200 Desk@8,8+230x170 Beta@220,140+260x180 Alpha@160,110+300x210
Desk@8,8+230x170 Beta@220,140+260x180 Alpha@160,110+300x210
Beta@220,140+260x180 Desk@8,8+230x170 Alpha@160,110+300x210
Desk@8,8+230x170 Alpha@160,110+300x210
Alpha@160,110+300x210 Desk@8,8+230x170
Desk@8,8+230x170
RINGS
diff "$work/expected" "$work/rings" >"$work/diff" || stop "ring order: $(cat "$work/diff")"

grep -q 'beeps 0;' <(tail -1 "$work/out") || stop "a beep with plenty of memory"
first_free=$(head -1 "$work/out" | sed 's/.*; free \([0-9]*\);.*/\1/')
last_free=$(tail -1 "$work/out" | sed 's/.*; free \([0-9]*\);.*/\1/')
[ "$first_free" = "$last_free" ] || stop "free memory $first_free at the start, $last_free at the end"
first_screen=$(head -1 "$work/out" | sed 's/.*; screen \([0-9a-f]*\) .*/\1/')
last_screen=$(tail -1 "$work/out" | sed 's/.*; screen \([0-9a-f]*\) .*/\1/')
[ "$first_screen" = "$last_screen" ] || stop "with Desk alone again the screen is not as at the start"
finish
