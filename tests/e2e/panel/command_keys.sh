#!/bin/bash
# The command keys through the whole program: one headless run per row, each pressing its keys
# after the title screen, then checking the screenshot taken a little later and the register
# log. The readouts' viewports: frequency 18 373 344 469, attenuation 418 373 594 469, size 2.
source "$(dirname "$0")/../scripts/common.bash"
source "$(dirname "$0")/../scripts/sweeps.bash"

# press KEYS MS: the keys at 3500 ms, a screenshot k.png MS later, the run ending 100 ms after.
press() {
  keys="$1"
  printf 'wait 3500\nkey %s\nwait %s\nshot k.png\nwait 100\n' "$1" "$2" >"$work/k.txt"
  rm -f "$work/k.png"
  run_program "$work/k.txt"
  [ "$status" -eq 0 ] || fail "$keys: exit status $status"
}
# shot_holds < checks: the probe's checks on this row's screenshot.
shot_holds() { "$probe" shot "$work/k.png" || fail "keys \"$keys\": screenshot"; }
# Channel 1's key-on bits written after the title screen, in order ("1 0").
keyings() { key_writes | awk '$1 >= 3500 { printf "%s%s", sep, $2; sep = " " }'; }
# Channel 1's blocks written after the title screen, key-offs (the whole register 0) left out.
blocks() { key_writes | awk '$1 >= 3500 && $2 $3 $4 != "000" { printf "%s%s", sep, $3; sep = " " }'; }

# ---- The tone ------------------------------------------------------------------------------
press "Enter" 200
[ "$(keyings)" = "1" ] || fail "Enter: key-on bits $(keyings)"
shot_holds <<<"readout 18 373 344 469 12 2 440.0"      # light red: the tone is on

press "Enter Enter" 200
[ "$(keyings)" = "1 0" ] || fail "Enter Enter: key-on bits $(keyings)"
shot_holds <<<"readout 18 373 344 469 10 2 440.0"      # green again: off

press "Up" 200
shot_holds <<<"readout 18 373 344 469 10 2 440.8"
press "Up Down" 200
shot_holds <<<"readout 18 373 344 469 10 2 439.2"      # 576.99997 truncates to 576

# One step of 0.75 dB more, both operators; back with +.
press "-" 200
shot_holds <<<"readout 418 373 594 469 7 2 0.8"        # 0.75 dB with its one decimal
press "- +" 200
shot_holds <<<"readout 418 373 594 469 7 2 0.0"
levels=$(log_writes | awk '$1 >= 3500 && ($2 == "40" || $2 == "43") { printf "%s%s", sep, $2 "=" $3; sep = " " }')
[ "$levels" = "40=01 43=01 40=00 43=00" ] || fail "- +: levels written $levels"

# ---- Multiplier keys: the chip's block, the item pushed in (its box's top-left inner pixel) --
# Box left edges of MULTIPLIER at y 48: "0.5" 290, "1" 319, "2" 332, "4" 358, "6" 384.
press "4" 200
[ "$(blocks)" = "5" ] || fail "4: blocks $(blocks)"
shot_holds <<'CHECKS'
at 359 48 2
at 320 48 7
readout 18 373 344 469 10 2 3520.0
CHECKS
press "\`" 200
[ "$(blocks)" = "1" ] || fail "\`: blocks $(blocks)"
shot_holds <<<"at 291 48 2"
press "6" 200
[ "$(blocks)" = "7" ] || fail "6: blocks $(blocks)"
shot_holds <<<"at 385 48 2"
# The tilde is not the back quote.
press "~" 200
[ "$(blocks)" = "" ] || fail "~: blocks $(blocks)"
shot_holds <<<"at 320 48 2"
# After SWEEP start (F2, a 500 ms flash) the key is refused: the message shows for 2 s and
# the choice stays on "1".
press "F2 4" 1500
[ "$(blocks)" = "" ] || fail "F2 4: blocks $(blocks)"
shot_holds <<'CHECKS'
at 320 48 2
at 359 48 7
at 300 300 15
has 305 322 495 394 0
CHECKS

# ---- FS: Right and Left over the items (boxes at y 73: "1" 25, "2" 38, "100" 106) -----------
press "Right" 200
shot_holds <<<"at 39 73 2"
press "Right Right Right Right Right Right" 200
shot_holds <<'CHECKS'
at 107 73 2
at 26 73 7
CHECKS
press "Left" 200
shot_holds <<<"at 26 73 2"

# ---- Flashes: SWEEP start blue, SWEEP stop light blue, Alt-F white, for 500 ms ---------------
press "F2" 200
shot_holds <<<"readout 18 373 344 469 1 2 440.0"
press "F3" 200
shot_holds <<<"readout 18 373 344 469 9 2 440.0"
press "Alt-F" 200
shot_holds <<<"readout 18 373 344 469 15 2 440.0"

# ---- Windows ---------------------------------------------------------------------------------
# Esc with only the main window open changes nothing.
press "Esc" 200
shot_holds <<'CHECKS'
box 15 6 6 633 16 = 263 8 372 15
only 0 251 639 479 0 3
CHECKS
# F9: the graph window over the upper screen; Esc closes it and the main window shows again.
press "F9" 200
shot_holds <<'CHECKS'
box 3 0 0 639 335 = none
# the graph drawn: black canvas, the yellow y axis at canvas x 22 (screen 40)
at 311 200 0
at 40 150 14
CHECKS
press "F9 Esc" 200
shot_holds <<'CHECKS'
box 15 6 6 633 16 = 263 8 372 15
only 0 251 639 479 0 3
CHECKS
# F1: the help window at (300, 20) with its text; F1 twice shows the same.
for keys in "F1" "F1 F1"; do
  press "$keys" 200
  shot_holds <<'CHECKS'
at 300 20 15
at 310 30 2
has 430 27 470 35 0
has 320 45 580 60 0
has 320 210 580 220 0
CHECKS
done
# Alt-P: the PCX file name window at (0, 100).
press "Alt-P" 200
shot_holds <<<"at 0 100 15"
# F8: GraCor on "Cor" (box at 391, 172), "Nor" (362) out.
press "F8" 200
shot_holds <<'CHECKS'
at 392 173 2
at 363 173 7
CHECKS

# ---- Sweep keys: the range 577 (440.0 Hz) to 580 (443 Hz), marked with F2, Up x 3, F3 --------
# play LINES [NAME=VALUE ...]: the script lines (printf escapes) after the title screen.
play() {
  keys="$1"
  shift
  printf "wait 3500\\n$keys\\nwait 100\\n" >"$work/k.txt"
  rm -f "$work/k.png"
  run_program "$work/k.txt" "$@"
  [ "$status" -eq 0 ] || fail "$keys: exit status $status"
}
marks='key F2 Up Up Up F3\nwait 1500'
# A played sweep (F4) steps 577, 578, 579 and wraps; 580 is never played; a key ends it.
for sweep_key in F4 F5; do
  play "$marks\nkey $sweep_key\nwait 200\nshot k.png\nwait 200\nkey x"
  mapfile -t played < <(notes_played)
  [ "${#played[@]}" -eq 1 ] || fail "$sweep_key: ${#played[@]} stretches of tone"
  [ "$(first_notes 4 "${played[0]}")" = "577 578 579 577" ] ||
    fail "$sweep_key: notes $(first_notes 4 "${played[0]}")"
  never_plays 580 "${played[0]}" || fail "$sweep_key: played the stop 580"
  [[ "${played[0]}" != *" end:"* ]] || fail "$sweep_key: the key did not end it"
done
# F5 shows the frequency of each step in light blue (colour 9) meanwhile.
shot_holds <<<"has 18 373 344 469 9"
# F10 records curve 0 (colour 9) through a wire; F9, the key that stops it, opens the graph.
play "$marks\nkey F10\nwait 500\nkey F9\nwait 300\nshot k.png" SONOPROBE_DUT=wire
shot_holds <<'CHECKS'
box 3 0 0 639 335 = none
has 60 86 600 92 9
CHECKS
# Alt-M records the next curve: the second in colour 10; after Alt-S the second is curve 0 again.
play "$marks\nkey Alt-M\nwait 500\nkey x\nwait 200\nkey Alt-M\nwait 500\nkey F9\nwait 300\nshot k.png" SONOPROBE_DUT=wire
shot_holds <<<"has 60 86 600 92 10"
play "$marks\nkey Alt-M\nwait 500\nkey x\nwait 200\nkey Alt-S Alt-M\nwait 500\nkey F9\nwait 300\nshot k.png" SONOPROBE_DUT=wire
shot_holds <<'CHECKS'
has 60 86 600 92 9
box 10 60 86 600 92 = none
CHECKS
# F7, the correction sweep: F-numbers 1 to 998 in block 7, one pass that ends by itself; GraCor
# shows "Nor" afterwards. A multiplier key is accepted once a sweep has run.
play "key F8\nwait 200\nkey F7\nwait 30000\nshot k.png\nkey 4\nwait 200"
mapfile -t played < <(notes_played)
[ "${#played[@]}" -eq 1 ] || fail "F7: ${#played[@]} stretches of tone"
[ "$(first_notes 3 "${played[0]}")" = "1 2 3" ] || fail "F7: first notes $(first_notes 3 "${played[0]}")"
[ "${played[0]##* }" = "998" ] || fail "F7: last note ${played[0]##* }"
[[ "${played[0]}" != *" end:"* ]] || fail "F7: did not end by itself"
key_writes | awk '$2 == 1 && $3 != 7 { exit 1 }' || fail "F7: a note outside block 7"
[ "$(blocks | awk '{ print $NF }')" = "5" ] || fail "4 after F7: blocks $(blocks)"
shot_holds <<'CHECKS'
at 363 173 2
at 392 173 7
CHECKS
# F6 prints the graph; with no print queue the picture is kept as graph001.png.
play "key F9\nwait 300\nkey F6\nwait 300" SONOPROBE_PRINTER=none
[ -s "$work/graph001.png" ] || fail "F6: no graph001.png"

# ---- Alt-X: the tone stops, the title screen shows again for 3 s, exit status 0 --------------
printf 'wait 3500\nkey Enter\nwait 500\nkey Alt-X\nwait 5000\nshot never.png\n' >"$work/k.txt"
keys="Enter, Alt-X"
run_program "$work/k.txt"
[ "$status" -eq 0 ] || fail "Alt-X: exit status $status"
[ "$(grep -o "Sonoprobe 1.41" "$work/out" | wc -l)" -eq 2 ] || fail "Alt-X: the title should show twice"
[ ! -e "$work/never.png" ] || fail "Alt-X: the script went on"
[ "$(keyings)" = "1 0" ] || fail "Alt-X: key-on bits $(keyings)"
bytes=$(stat -c %s "$work/line.wav")
near "Alt-X: end of the run (ms)" "$(ms_of_sample $(( (bytes - 44) / 2 )))" 7000 30

finish
