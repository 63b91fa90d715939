#!/bin/bash
# A sweep recorded through lowpass:1000:1 on the bench and saved by the program, then exported:
# gen2csv's levels follow the filter's analytic response within the measurement's resolution,
# and genplot's SVG puts the curve's points at x positions that are one straight function of
# log10 of their frequencies.
source "$(dirname "$0")/../scripts/common.bash"
run_program gen_export.txt SONOPROBE_DUT=lowpass:1000:1
[ "$status" -eq 0 ] || fail "exit status $status"
gen="$work/lowpass.gen"
[ "$(stat -c %s "$gen" 2>/dev/null)" = 7012 ] || { fail "no 7012-byte lowpass.gen saved"; finish; exit; }

"$build/gen2csv" "$gen" -o "$work/lowpass.csv" 2>"$work/csv.err" || fail "gen2csv: $(cat "$work/csv.err")"
head -1 "$work/lowpass.csv" | grep -qx "point,fnum,chip_hz,shown_hz,curve0_level,curve0_db" ||
  fail "header $(head -1 "$work/lowpass.csv")"
rows=$(($(wc -l <"$work/lowpass.csv") - 1))
[ "$rows" -eq 985 ] || fail "$rows points, expected F-numbers 10 to 994"

# The bench reads 128 + 102 |H| for the tone at full level, |H| = 1 / sqrt(1 + r^2) with
# r = tan(pi f / fs) / tan(pi 1000 / fs), f what the chip plays: fnum * 49716 * 64 * 4 / 2^20 at
# block 6. One reading is an integer level, truncated, the peak of up to 500 conversions; the
# program's jump check lets a reading stand up to 3 levels off the ones before it. So: every
# point within 3 levels, and half of them within 1.
awk -F, 'NR > 1 {
  pi = 3.14159265358979; fs = 49716
  f = $2 * fs * 256 / 1048576
  if (f - $3 > 0.001 || $3 - f > 0.001) { printf "point %d: chip_hz %s, expected %.3f\n", $1, $3, f; bad = 1 }
  r = (sin(pi * f / fs) / cos(pi * f / fs)) / (sin(pi * 1000 / fs) / cos(pi * 1000 / fs))
  d = $5 - (128 + 102 / sqrt(1 + r * r)); if (d < 0) d = -d
  if (d > 3) { printf "point %d at %s Hz: level %s, %.2f off the response\n", $1, $3, $5, d; bad = 1 }
  if (d <= 1) close_ones++
  n++
} END {
  if (close_ones * 2 < n) { printf "only %d of %d points within one level\n", close_ones, n; bad = 1 }
  exit bad
}' "$work/lowpass.csv" >"$work/response" || fail "response: $(head -5 "$work/response")"

# The plot: the curve is the stroked path with the most vertices (text is filled, grid lines
# have two). Its vertices are points of the sweep (the drawing joins steps along one line into
# one), so each x must be a + b log10(hz) of one point's hz, a and b taken from its two ends.
"$build/genplot" "$gen" -o "$work/lowpass.svg" 2>"$work/plot.err" || fail "genplot: $(cat "$work/plot.err")"
awk -F, 'NR > 1 { print log($3) / log(10) }' "$work/lowpass.csv" >"$work/log10hz"
tr '\n' ' ' <"$work/lowpass.svg" | grep -o '<path style="fill:none;[^"]*" d="[^"]*"' |
  sed 's/.* d="//; s/"$//' | awk '{ print NF / 3, $0 }' | sort -rn | head -1 | cut -d' ' -f2- |
  awk '{ for (i = 1; i <= NF; i += 3) print $(i + 1) }' >"$work/curve_x"
vertices=$(wc -l <"$work/curve_x")
[ "$vertices" -ge 100 ] || fail "the curve has $vertices vertices"
awk 'NR == FNR { lg[n++] = $1; next } { x[m++] = $1 }
  END {
    b = (x[m - 1] - x[0]) / (lg[n - 1] - lg[0]); a = x[0] - b * lg[0]
    if (b <= 0) { print "x falls with frequency"; exit 1 }
    for (i = 0; i < m; i++) {
      best = 1e9
      for (p = 0; p < n; p++) { d = x[i] - (a + b * lg[p]); if (d < 0) d = -d; if (d < best) best = d }
      if (best > 0.01) { printf "vertex %d at x %s lies %.3f from every point\n", i, x[i], best; bad = 1 }
    }
    exit bad
  }' "$work/log10hz" "$work/curve_x" >"$work/axis" || fail "log axis: $(head -5 "$work/axis")"
finish
