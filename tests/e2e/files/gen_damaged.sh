#!/bin/bash
# Damaged sweep files picked from the Graph window's list: a wrong mark, one byte short, one
# byte long, a curve count of 8, point counts of 1001 and 0, a picture renamed .gen. Each is
# refused with the alert and the screen afterwards is the screen before, byte for byte; a good
# file then loads and names the graph.
source "$(dirname "$0")/../scripts/common.bash"
python=/usr/bin/python3
"$python" "$here/gen_file.py" damaged "$work"
"$python" "$here/gen_file.py" make "$work/good.gen" 1 100 1 600 500 7
run_program gen_damaged.txt
[ "$status" -eq 0 ] || fail "exit status $status"

check_shot alert.png <<'CHECKS'
# The alert window at (100, 100), 220 x 100, its title text red, over the graph.
has 105 105 315 117 4
has 105 122 315 195 0
CHECKS
for name in curves long mark nopoints picture points short; do
  [ -f "$work/after_$name.png" ] || { fail "no shot after $name.gen"; continue; }
  cmp -s "$work/before.png" "$work/after_$name.png" || fail "$name.gen changed the screen"
done
cmp -s "$work/before.png" "$work/good.png" && fail "good.gen did not change the screen"
check_shot good.png <<'CHECKS'
# The title strip shows the file's name: 8 characters of 8 pixels centred on the strip start at
# column 287 ("Graph", 5 characters, starts at 299).
box 15 6 6 633 16 = 287 8 348 15
CHECKS
finish
