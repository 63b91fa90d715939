#!/bin/bash
# Save, load, graph: a sweep recorded at the factor 0.5 through a high-pass at 300 Hz (220 to
# 293 Hz: a rising curve) is saved from the Graph window; a second run of the program loads it
# from the list, and its Graph window equals the first run's, pixel for pixel, frequency labels
# included (all but the title strip, which now names the file). The picture exported in the
# first run equals its screen, curve, grid and labels.
source "$(dirname "$0")/../scripts/common.bash"
python=/usr/bin/python3
run_program gen_roundtrip_record.txt SONOPROBE_DUT=highpass:300:2
[ "$status" -eq 0 ] || fail "first run: exit status $status"
run_program gen_roundtrip_load.txt SONOPROBE_DUT=highpass:300:2
[ "$status" -eq 0 ] || fail "second run: exit status $status"

[ -f "$work/curve.gen" ] || fail "no curve.gen"
check_shot saved.png <<'CHECKS'
# A curve (colour 9) inside the canvas, and the yellow axes.
has 48 23 588 300 9
has 40 23 40 313 14
CHECKS
"$python" - "$work/saved.png" "$work/loaded.png" <<'PY' || fail "the loaded graph differs from the saved one"
import sys
from PIL import Image, ImageChops
saved, loaded = (Image.open(p).convert("RGB") for p in sys.argv[1:3])
# The Graph window (0, 0)-(639, 335) but its title strip, rows 5-17.
for box in ((0, 0, 640, 5), (0, 18, 640, 336)):
    diff = ImageChops.difference(saved.crop(box), loaded.crop(box)).getbbox()
    if diff:
        print(f"rows {box[1]}-{box[3] - 1} differ within {diff}", file=sys.stderr)
        sys.exit(1)
PY
"$python" "$here/pcx_compare.py" "$work/graph.pcx" "$work/saved.png" || fail "graph.pcx is not the screen"
finish
