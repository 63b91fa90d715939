#!/bin/bash
# After SWEEP GO (F4), SweepGra (F10) and SweepMul (Alt-M) the tone is the one the readout
# shows. One run per sweep: the range 577 to 580 marked (F2 at 440 Hz, FREQ up three times to
# 443 Hz, F-number 580, F3), one FREQ up more (444 Hz, F-number 582, which no sweep of the
# range plays), the sweep run and stopped with Space, then Enter keys the tone on. The register
# log shows the key-on at F-number 582; the line output plays 582 * 49716 * 2^4 / 2^20 =
# 441.53 Hz; the frequency window shows 582 / (577 / 440) = 443.8 in the tone-on colour.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"

for sweep_key in F4 F10 Alt-M; do
  printf '%s\n' 'wait 3500' 'key F2' 'wait 700' 'key Up' 'key Up' 'key Up' 'wait 300' 'key F3' \
    'wait 700' 'key Up' 'wait 300' "key $sweep_key" 'wait 300' 'key Space' 'wait 500' 'key Enter' 'wait 600' \
    'shot tone.png' >"$work/tone.txt"
  rm -f "$work/tone.png"
  run_program "$work/tone.txt"
  [ "$status" -eq 0 ] || fail "$sweep_key: exit status $status"
  recorded || continue
  read -r on_ms on_fnum < <(fnum_writes | tail -1)
  key=$(key_writes | tail -1 | awk '{ print $2 }')
  [ "$key" = 1 ] || fail "$sweep_key: the last write of 0xB0 is not the key-on of Enter"
  [ "$on_fnum" = 582 ] || fail "$sweep_key: Enter keyed the tone on at F-number $on_fnum"
  tone "$((on_ms + 50))" "$((on_ms + 550))"
  near "$sweep_key: the tone after Enter (Hz)" "$hz" 441.53 0.3
  "$probe" shot "$work/tone.png" <<<"readout 18 373 344 469 12 2 443.8" || fail "$sweep_key: the readout"
done
finish
