#!/bin/bash
# The Graph window's "P" with no printer (SONOPROBE_PRINTER=none): the window's picture is saved
# as graph001.png, pixel for pixel what the screen showed, and the message window names it.
source "$(dirname "$0")/../scripts/common.bash"
run_program print_button.txt SONOPROBE_PRINTER=none SONOPROBE_DUT=lowpass:1000:1
[ "$status" -eq 0 ] || fail "exit status $status"
[ -f "$work/graph001.png" ] || { fail "no graph001.png saved"; finish; exit; }

# The Graph window covers screen pixels (0, 0) to (639, 335); Debian's Python with Pillow reads
# both pictures.
/usr/bin/python3 - "$work/before.png" "$work/graph001.png" >"$work/compare" 2>&1 <<'PY' || fail "saved picture: $(cat "$work/compare")"
import sys
from PIL import Image
screen = Image.open(sys.argv[1]).convert("RGB").crop((0, 0, 640, 336))
saved = Image.open(sys.argv[2]).convert("RGB")
if saved.size != (640, 336):
    sys.exit("size %s" % (saved.size,))
differ = sum(a != b for a, b in zip(screen.getdata(), saved.getdata()))
if differ:
    sys.exit("%d pixels differ from the screen" % differ)
PY

# The curve (colour 9) is in the picture, and the message window (300, 300) opened after it.
check_shot before.png <<'CHECKS'
has 40 30 600 300 9
CHECKS
check_shot after.png <<'CHECKS'
has 305 325 495 395 0
CHECKS
finish
