#!/bin/bash
# The correction sweep (F7) through a first-order low-pass at 1 kHz: one pass over F-numbers 1 to
# 998 at block 7 into points 0 to 997 (the graph then holds 998 points, its range 1 to 999),
# the correction left off (GraCor on "Nor"). Its curve follows the filter. With the correction
# on (F8), a multigraph sweep of the same chain at factor 4 over F-numbers 100 to 900 (303 Hz to
# 2.7 kHz, where the filter falls by 45 levels) reads flat at the reference level: the level at
# 500 Hz, point 20 of the correction curve (F-number 21 at block 7, 509 Hz).
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"
run_program correction.txt SONOPROBE_DUT=lowpass:1000:1
[ "$status" -eq 0 ] || fail "exit status $status"

if recorded; then
  mapfile -t sweeps < <(notes_played)
  [ "${#sweeps[@]}" -eq 2 ] || fail "expected two sweeps, got ${#sweeps[@]}"
  ref=$(echo "${sweeps[0]#*:}" | awk '{ printf "%d %d %d", NF, $1, $NF }')
  [ "$ref" = "998 1 998" ] || fail "the correction sweep played (count, first, last) $ref"
fi

# GraCor shows "Nor" pushed in (its box's inner top-left pixel in the pressed colour).
check_shot after_ref.png <<'CHECKS'
has 362 172 388 184 2
box 2 392 172 418 184 = none
CHECKS

# Level of F-number f at block b through the filter: 128 + 102 / sqrt(1 + r^2), the chip
# playing f * 49716 * 2^(b + 2) / 2^20 Hz; canvas row 525 - 2 level, screen + (18, 23).
level() {
  awk -v f="$1" -v b="$2" 'BEGIN { pi = 3.14159265358979; fs = 49716
    hz = f * fs * 2 ^ (b + 2) / 1048576
    r = (sin(pi * hz / fs) / cos(pi * hz / fs)) / (sin(pi * 1000 / fs) / cos(pi * 1000 / fs))
    printf "%.2f", 128 + 102 / sqrt(1 + r * r) }'
}
checks=""
for p in 20 100 300 600 900; do
  x=$(awk -v p="$p" 'BEGIN { printf "%d", 540.0 / 998 * p + 30.0 + 18 }')
  y=$(awk -v v="$(level $((p + 1)) 7)" 'BEGIN { printf "%d", 525 - 2 * v + 23 + 0.5 }')
  checks+="has $x $((y - 6)) $x $((y + 6)) 9"$'\n'
done
check_shot ref.png <<<"$checks"

# Flat: every point of the corrected curve within 5 levels (10 rows) of the reference level.
y=$(awk -v v="$(level 21 7)" 'BEGIN { printf "%d", 525 - 2 * v + 23 + 0.5 }')
below "uncorrected fall of the filter (levels)" "$(awk -v a="$(level 900 4)" -v b="$(level 21 7)" 'BEGIN { print a - b + 40 }')" 0
check_shot corrected.png <<CHECKS
has 60 $((y - 10)) 600 $((y + 10)) 9
box 9 45 40 600 $((y - 11)) = none
box 9 45 $((y + 11)) 600 300 = none
CHECKS
finish
