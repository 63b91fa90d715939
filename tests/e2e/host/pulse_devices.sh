#!/bin/bash
# Choosing devices on a PulseAudio server with two null sinks: --help tells them apart and lists
# their monitors (SDL's driver lists them too); a sink's monitor can be the line input; a part of a name that both have is
# refused, and so is a name no device has, in a window's real clock or headless.
source "$(dirname "$0")/../scripts/common.bash"
source "$here/pulse.bash"
start_pulse left right

"$program" --help >"$work/help" 2>&1
for name in "Null Output (left)" "Null Output (right)" "Monitor of Null Output (right.monitor)"; do
  grep -q "^ *$name" "$work/help" || fail "--help does not list \"$name\""
done

# Through SDL's own PulseAudio driver (chosen by SDL_AUDIODRIVER) the monitors are listed too.
SDL_AUDIODRIVER=pulseaudio "$program" --help >"$work/help" 2>&1
grep -q "^ *Monitor of Null Output" "$work/help" || fail "SDL lists no monitor: $(cat "$work/help")"

# refused: SETTING=VALUE WHAT... : the program stops at once with status 2 and a message.
refused() {
  local setting="$1"
  shift
  env SONOPROBE_DISPLAY=headless SONOPROBE_SCRIPT=/dev/null "$setting" "$@" "$program" >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" -eq 2 ] || fail "$setting ($*): exit status $status"
  grep -q "${setting%%=*}" "$work/err" || fail "$setting: the message does not name the setting: $(cat "$work/err")"
}
refused "SONOPROBE_AUDIO_OUT=Null Output" SONOPROBE_CLOCK=real
grep -q "more than one" "$work/err" || fail "the ambiguous part: $(cat "$work/err")"
refused "SONOPROBE_AUDIO_OUT=nosuchdevice" SONOPROBE_CLOCK=real
refused "SONOPROBE_AUDIO_OUT=nosuchdevice" SONOPROBE_CLOCK=virtual
refused "SONOPROBE_AUDIO_IN=nosuchdevice" SONOPROBE_CARD=bench

printf 'wait 3200\nquit\n' > "$work/short.txt"
env SONOPROBE_DISPLAY=headless SONOPROBE_CLOCK=real SONOPROBE_SCRIPT="$work/short.txt" SONOPROBE_CARD=host \
  SONOPROBE_AUDIO_OUT=left SONOPROBE_AUDIO_IN=right.monitor "$program" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "a monitor as the line input: exit status $status: $(cat "$work/err")"
grep -qx "Sonoprobe: audio output: Null Output (left)" "$work/err" || fail "output not named: $(cat "$work/err")"
grep -qx "Sonoprobe: audio capture (the line input): Monitor of Null Output (right.monitor)" "$work/err" ||
  fail "capture not named: $(cat "$work/err")"
finish
