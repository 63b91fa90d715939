#!/bin/bash
# A save and a picture export onto a full disk: a 64 KiB tmpfs of the test's own (in a private
# mount namespace), filled up, holding an old curve.gen. Each shows the alert, the save window
# stays open, no file is left behind and the old curve.gen is untouched.
source "$(dirname "$0")/../scripts/common.bash"
if [ "$(id -u)" = 0 ]; then ns=(unshare -m); else ns=(unshare -rm); fi
if ! "${ns[@]}" true 2>/dev/null; then
  echo "skipped: no private mount namespace here"
  exit 0
fi
disk="$work/disk"
mkdir "$disk"
# As the other scripts, through the Graph window's "S" (9, 167) and "X" (9, 147) buttons and
# the fields of their windows; the save window's "-" lies over "X", at (9, 147), and is
# clicked first. The screenshots go outside the full disk.
cat > "$work/full.txt" <<SCRIPT
wait 3500
click 500 195
wait 500
click 9 167
wait 300
click 30 165
wait 300
type curve
key Enter
wait 1000
shot $work/alert.png
wait 2000
shot $work/after.png
click 9 147
wait 300
click 9 147
wait 300
click 30 145
wait 300
type graph
key Enter
wait 1000
shot $work/pcx_alert.png
wait 2000
SCRIPT
"${ns[@]}" bash -c '
  mount -t tmpfs -o size=64k tmpfs "$1" || exit 3
  cd "$1" || exit 3
  printf old > curve.gen
  dd if=/dev/zero of=filler bs=4k 2>/dev/null
  [ "$(df --output=avail . | tail -1)" -eq 0 ] || exit 4
  env SONOPROBE_DISPLAY=headless SONOPROBE_SCRIPT="$2" "$3" >"$4/out" 2>"$4/err"
  echo $? >"$4/status"
  ls -A >"$4/left.txt"
  cat curve.gen >"$4/curve_after"
' _ "$disk" "$work/full.txt" "$program" "$work"
ns_status=$?
[ "$ns_status" -eq 0 ] || fail "could not set up the full disk (status $ns_status)"
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/status" 2>/dev/null)"

for shot in alert.png pcx_alert.png; do
  check_shot "$shot" <<'CHECKS'
# The alert window at (100, 100), 220 x 100, its title text red.
has 105 105 315 117 4
CHECKS
done
check_shot after.png <<'CHECKS'
# The save window at (0, 120) is still open, its title strip green: never reported as saved.
has 5 125 115 137 2
CHECKS
[ "$(tr '\n' ' ' < "$work/left.txt")" = "curve.gen filler " ] || fail "files on the disk: $(tr '\n' ' ' < "$work/left.txt")"
[ "$(cat "$work/curve_after")" = old ] || fail "the old curve.gen was changed"
finish
