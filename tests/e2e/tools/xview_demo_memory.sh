#!/bin/bash
# The toolkit's demonstration program on a small heap (SONOPROBE_MEMORY=40K): Alpha opens over
# Desk, and then there is no room to raise Desk, to open Beta over them, or to move or resize
# Alpha. Each refused operation beeps once and leaves the ring and the screen exactly as they
# were; closing Alpha gives the memory back, and Beta then opens.
# Arguments: the program (unused here) and the build directory.
source "$(dirname "$0")/../scripts/common.bash"
demo="$build/xview-demo"

cat >"$work/script.txt" <<'SCRIPT'
move 300 300
wait 50
# Desk's pop-up list (right button on its pane) opens Alpha, item 1: rows 95-102
move 60 80
press right
wait 20
release right
wait 20
move 70 97
wait 20
click 70 97
wait 50
# refused: raising Desk by a click on its Beta button, opening Beta, moving Alpha, resizing it
click 80 40
wait 50
key 2
wait 50
move 300 70
press left
wait 20
move 340 120
wait 20
release left
wait 50
move 378 238
press left
wait 20
move 398 258
wait 20
release left
wait 50
# closing Alpha gives its block back; then Beta opens
click 300 150 middle
wait 50
click 80 40
wait 50
SCRIPT

(cd "$work" && SONOPROBE_MEMORY=40K SONOPROBE_DISPLAY=headless SONOPROBE_SCRIPT="$work/script.txt" \
   "$demo" >"$work/out" 2>"$work/err")
status=$?
[ "$status" -eq 0 ] || stop "exit status $status"
grep -v 'matches the windows drawn afresh$' "$work/out" | grep -q . &&
  stop "a step where the screen differs from the windows drawn afresh"

# Fields of each line: ring, beeps, free, screen hash.
sed -e 's/^step [0-9]*: ring \(.*\); beeps \([0-9]*\); free \([0-9]*\); screen \([0-9a-f]*\) .*/\1|\2|\3|\4/' \
  "$work/out" >"$work/fields"
cut -d'|' -f1,2 "$work/fields" >"$work/rings"
cat >"$work/expected" <<'RINGS'
Desk@8,8+230x170|0
Alpha@120,60+260x180 Desk@8,8+230x170|0
Alpha@120,60+260x180 Desk@8,8+230x170|1
Alpha@120,60+260x180 Desk@8,8+230x170|2
Alpha@120,60+260x180 Desk@8,8+230x170|3
Alpha@120,60+260x180 Desk@8,8+230x170|4
Desk@8,8+230x170|4
Beta@220,140+260x180 Desk@8,8+230x170|4
RINGS
diff "$work/expected" "$work/rings" >"$work/diff" || stop "ring and beeps: $(cat "$work/diff")"

# A refused step (its beep count went up) shows exactly the screen and free memory before it.
previous=""
while IFS='|' read -r ring beeps free screen; do
  if [ -n "$previous" ]; then
    IFS='|' read -r pring pbeeps pfree pscreen <<<"$previous"
    if [ "$beeps" != "$pbeeps" ]; then
      [ "$screen" = "$pscreen" ] || stop "a refused step changed the screen ($pscreen to $screen)"
      [ "$free" = "$pfree" ] || stop "a refused step changed free memory ($pfree to $free)"
    fi
  fi
  previous="$ring|$beeps|$free|$screen"
done <"$work/fields"

# Desk alone again after Alpha closed: the heap and the screen are as at the start.
[ "$(sed -n 1p "$work/fields" | cut -d'|' -f3,4)" = "$(sed -n 7p "$work/fields" | cut -d'|' -f3,4)" ] ||
  stop "closing Alpha did not give back the memory and the screen"
finish
