#!/bin/bash
# On a 1600 x 1200 screen (an X server in memory) the window opens at twice the image's size,
# 1280 x 960: the largest whole scale that leaves room for the window's frame.
source "$(dirname "$0")/../scripts/common.bash"
command -v Xvfb >/dev/null && command -v xwininfo >/dev/null ||
  { echo "FAIL: xvfb and x11-utils are not installed (tools/deb-packages.txt)" >&2; exit 1; }
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xserver=$!
program_pid=
trap 'kill $program_pid "$xserver" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

printf 'wait 8000\nquit\n' > "$work/script.txt"
env SONOPROBE_DISPLAY=window SONOPROBE_CLOCK=real SONOPROBE_SCRIPT="$work/script.txt" "$program" \
  >"$work/out" 2>"$work/err" &
program_pid=$!
# A busy machine may take seconds to bring the window up: the run stays long enough to be seen.
size=
for _ in $(seq 300); do
  size=$(xwininfo -name Sonoprobe 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w) print w "x" h }')
  [ -n "$size" ] && break
  sleep 0.05
done
[ "$size" = 1280x960 ] || fail "the window opened at '$size': $(cat "$work/err")"
wait "$program_pid"
finish
