#!/bin/bash
# The graph cursor leaves the graph as it found it: after the pointer has run along the curve
# (its mark drawn at three places, one on a grid line) and off it again, every pixel of the
# Graph window's canvas is as before, and a picture exported before the run and one exported
# after it are the same file, byte for byte. The cursor did play: F(x) = 577 + (x - 30) /
# (540 / 105) at canvas x 141, 91 and 283 gives F-numbers 598, 588 and 626.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
python=/usr/bin/python3
run_program cursor_restores.txt SONOPROBE_DUT=wire
[ "$status" -eq 0 ] || fail "exit status $status"
if recorded; then
  played=$(fnum_writes | awk '{ print $2 }' | tail -3 | tr '\n' ' ')
  [ "$played" = "598 588 626 " ] || fail "the cursor played $played"
fi
"$python" - "$work/before.png" "$work/after.png" <<'PY' || fail "the canvas changed"
import sys
from PIL import Image, ImageChops
# The canvas interior of the Graph window: screen (18, 23) to (633, 329).
before, after = (Image.open(p).convert("RGB").crop((18, 23, 634, 330)) for p in sys.argv[1:3])
diff = ImageChops.difference(before, after).getbbox()
if diff:
    print(f"canvas pixels differ within {diff}", file=sys.stderr)
    sys.exit(1)
PY
[ -f "$work/one.pcx" ] && [ -f "$work/two.pcx" ] || fail "the pictures were not written"
cmp -s "$work/one.pcx" "$work/two.pcx" || fail "two exports of one screen differ"
finish
