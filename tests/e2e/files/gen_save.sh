#!/bin/bash
# Sweep data files through the Graph window's buttons: "S" saves curve.gen, checked field by
# field; with 25 more files in the directory "L" lists the first 20 in sorted order (curve.gen,
# g01.gen ... g19.gen); the 20th is loaded and saved again under another name, byte for byte
# the same file. No temporary file is left.
source "$(dirname "$0")/../scripts/common.bash"
python=/usr/bin/python3
for i in $(seq 1 25); do
  n=$(printf '%02d' "$i")
  "$python" "$here/gen_file.py" make "$work/g$n.gen" $((i % 8)) $((i * 40)) $((1 << (i % 6))) $((500 + i)) $((100 + i)) "$i"
done
run_program gen_save.txt
[ "$status" -eq 0 ] || fail "exit status $status"

# The program's start state: no curve yet, one point, factor 1, start and stop at F-number 577,
# an empty buffer.
fields=$("$python" "$here/gen_file.py" fields "$work/curve.gen")
[ "$fields" = "7012 6656 0 1 1 577 577 0" ] || fail "curve.gen: length, mark, curves, points, factor, stop, start, sum: $fields"
check_shot saved.png <<'CHECKS'
# The save window (0, 120)-(120, 180) is closed: no green title strip is left there.
box 2 0 120 120 180 = none
CHECKS
check_shot list.png <<'CHECKS'
# The pop-up of 20 items, 8 x 12 + 4 = 100 pixels wide and 8 x 20 + 16 = 176 high, at (9, 187):
# row 362 is the face under the last item, row 363 its dark bottom edge, and the desktop shows
# below it.
only 12 362 100 362 7
only 9 363 109 363 0
has 9 364 109 364 3
CHECKS
cmp -s "$work/g19.gen" "$work/copy.gen" || fail "the 20th item, g19.gen, loaded and saved again is not the same file"
leftover=$(cd "$work" && ls | grep -v -E '^(g[0-9]+|curve|copy)\.gen$|\.png$|^line\.wav$|^opl\.log$|^out$|^err$')
[ -z "$leftover" ] || fail "files left behind: $leftover"
finish
