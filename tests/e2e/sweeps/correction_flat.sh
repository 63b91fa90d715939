#!/bin/bash
# The correction sweep on the default bench (a small loudspeaker: high-pass 120 Hz, peak +4 dB
# at 3 kHz, low-pass 12 kHz) at its own block, 10 ms a step, then F-numbers 1 to 27 (24-659 Hz,
# the bass roll-off) uncorrected and corrected, read back from the saved file. Each frequency
# is corrected by its own factor: the corrected sweep reads flat within 3 levels, each point
# within 2.5 of the level at the reference (500 Hz: F-number 20, 486 Hz); uncorrected the same
# points follow the roll-off. A second run stops the correction sweep with Esc: the table
# keeps its factors of 1, so the "corrected" sweep reads the roll-off again.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"

# The default chain's level at F-number f, block 7: the chip plays f * 49716 * 2^9 / 2^20 Hz;
# the sections' response from the cookbook's coefficients (docs/BENCH.md); 128 + 102 |H|.
level() {
  awk -v f="$1" 'function mag(w, b0, b1, b2, a0, a1, a2,   nr, ni, dr, di) {
      nr = b0 + b1 * cos(w) + b2 * cos(2 * w); ni = -(b1 * sin(w) + b2 * sin(2 * w))
      dr = a0 + a1 * cos(w) + a2 * cos(2 * w); di = -(a1 * sin(w) + a2 * sin(2 * w))
      return sqrt((nr * nr + ni * ni) / (dr * dr + di * di)) }
    BEGIN { pi = 3.14159265358979; fs = 49716; w = 2 * pi * f * fs * 512 / 1048576 / fs
      q = 1 / (2 * cos(pi / 4))
      w0 = 2 * pi * 120 / fs; c = cos(w0); a = sin(w0) / (2 * q)
      hp = mag(w, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a)
      w0 = 2 * pi * 3000 / fs; c = cos(w0); a = sin(w0) / 2; A = 10 ^ (4 / 40)
      pk = mag(w, 1 + a * A, -2 * c, 1 - a * A, 1 + a / A, -2 * c, 1 - a / A)
      w0 = 2 * pi * 12000 / fs; c = cos(w0); a = sin(w0) / (2 * q)
      lp = mag(w, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a)
      printf "%.2f", 128 + 102 * hp * pk * lp }'
}
# levels FILE: "<fnum> <uncorrected> <corrected>" per point of the saved file.
levels() { "$build/gen2csv" "$work/$1" | awk -F, 'NR > 1 { print $2, $5, $7 }'; }

run_program correction_flat.txt
[ "$status" -eq 0 ] || fail "exit status $status"
if recorded; then
  ref_notes=$(notes_played | head -1 | awk -F: '{ n = split($2, f, " "); print n, f[1], f[n] }')
  [ "$ref_notes" = "998 1 998" ] || fail "the correction sweep played (count, first, last) $ref_notes"
fi
[ -f "$work/flat.gen" ] || fail "no flat.gen"
ref=$(level 20)
low=255 high=0 clow=255 chigh=0 points=0
while read -r f raw cor; do
  points=$((points + 1))
  # the jump check of an ordinary sweep is off for its first 12 points
  [ "$f" -le 12 ] && near "uncorrected, F-number $f" "$raw" "$(level "$f")" 2
  near "corrected, F-number $f" "$cor" "$ref" 2.5
  low=$((raw < low ? raw : low)) high=$((raw > high ? raw : high))
  clow=$((cor < clow ? cor : clow)) chigh=$((cor > chigh ? cor : chigh))
done < <(levels flat.gen)
[ "$points" -eq 27 ] || fail "flat.gen holds $points points, expected 27"
[ $((high - low)) -gt 20 ] || fail "uncorrected span $((high - low)), expected more than 20"
[ $((chigh - clow)) -le 3 ] || fail "corrected span $((chigh - clow)) ($clow-$chigh), expected 3 at most"
echo "uncorrected $low-$high, corrected $clow-$chigh, reference $ref"

run_program correction_stopped.txt
[ "$status" -eq 0 ] || fail "stopped run: exit status $status"
if recorded; then
  read -r count last < <(notes_played | head -1 | awk -F: '{ n = split($2, f, " "); print n, f[n] }')
  [ "$count" -gt 50 ] && [ "$count" -lt 400 ] || fail "the stopped correction sweep played $count notes"
  [ "$last" -eq "$count" ] || fail "the stopped correction sweep ended at F-number $last after $count notes"
fi
[ -f "$work/stopped.gen" ] || fail "no stopped.gen"
while read -r f raw cor; do
  [ "$f" -le 12 ] && near "after a stopped correction sweep, F-number $f" "$cor" "$(level "$f")" 2
done < <(levels stopped.gen)
finish
