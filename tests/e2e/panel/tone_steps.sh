#!/bin/bash
# The tone: ON sounds 437.7 Hz with the readout at 440.0; FREQ up shows 440.8, FREQ down then
# 439.2 (the F-number truncates to 576); FS 100 clamps at 765.0 Hz / F-number 1000 (762.6 shown);
# stepping down lands on 1.0 (0.8 shown), and with FS 1 reaches 0.0 exactly.
source "$(dirname "$0")/../scripts/common.bash"
run_program tone_steps.txt
[ "$status" -eq 0 ] || fail "exit status $status"

if recorded; then
  # The chip plays F-number * 49716 / 2^18 * 4 Hz at block 2 with the voice's multiple 4.
  tone 3700 4400; near "tone after ON" "$hz" 437.72 0.05
  tone 4700 5400; near "tone after FREQ up (578)" "$hz" 438.47 0.05
  tone 5700 6400; near "tone after FREQ down (576)" "$hz" 436.96 0.05
  tone 7100 7900; near "tone at the clamp (1000)" "$hz" 758.59 0.05
  tone 10200 10900; near "F-number 0 holds still" "$hz" 0 0
  # The register log alone replays the same tone.
  "$build/opl-render" "$work/opl.log" "$work/replay.wav" || fail "opl-render"
  read -r hz db < <("$probe" tone "$work/replay.wav" 3700 4400)
  near "replayed tone after ON" "$hz" 437.72 0.05
fi

# The frequency readout in the frequency window's canvas, light red while the tone is on.
readout="18 373 344 469 12 2"
for shot in "on.png 440.0" "up.png 440.8" "down.png 439.2" "clamp.png 762.6" \
            "bottom.png 0.8" "zero.png 0.0" "one.png 0.8"; do
  set -- $shot
  check_shot "$1" <<<"readout $readout $2"
done
check_shot on.png <<'CHECKS'
# The frequency window at the bottom left, (0, 350), 351 x 126 pixels; nothing else opened.
at 0 350 15
at 350 475 0
has 351 350 639 479 3
CHECKS

if recorded; then
  # The F-numbers the chip was given after start-up, in order: ON keys 577 on; then 578, 576;
  # 540, 640, 740 Hz and the clamp twice; 665 .. 65 Hz and 1.0; 0.0 and 1.0 again.
  want="577 578 576 708 839 970 1000 1000 872 740 609 478 347 216 85 1 0 1"
  got=$(fnum_writes | awk '$1 >= 3500 { printf "%s%s", sep, $2; sep = " " }')
  [ "$got" = "$want" ] || fail "F-numbers: $got"
fi

finish
