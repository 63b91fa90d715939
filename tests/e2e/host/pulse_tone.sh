#!/bin/bash
# The tone on a real sound server at its default settings, while half the machine's cores are
# kept busy: played into a null sink and recorded from the sink's monitor, its three seconds
# hold no break (no silence, no sample held, of 0.3 ms or more) but where the server ran dry
# and the program grew its buffer (and said so), at most twice. The program names the output
# it plays on. A program held up for longer than its buffer while the tone plays grows it.
source "$(dirname "$0")/../scripts/common.bash"
source "$here/pulse.bash"
start_pulse probe other

busy_cores $(( ($(nproc) + 1) / 2 ))
# Recorded as a sound card plays: at a steady pace (an idle null sink nobody listens to holds a
# new stream up for a second or two).
record() {
  parec -d probe.monitor --latency-msec=10 --file-format=wav --rate=48000 --channels=1 --format=s16le "$1" &
  recorder=$!
}
record "$work/monitor.wav"
run_program pulse_tone.txt SONOPROBE_CLOCK=real
kill "$recorder"; wait "$recorder" 2>/dev/null
stop_busy
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/err")"
grep -qx "Sonoprobe: audio output: Null Output (probe)" "$work/err" ||
  fail "the output played on is not named: $(cat "$work/err")"

read -r breaks ms < <("$probe" gaps "$work/monitor.wav")
grown=$(grep -c "its buffer is now" "$work/err")
[ "${breaks:-x}" -le "$grown" ] 2>/dev/null || fail "$breaks breaks in the tone; $(cat "$work/err")"
[ "$grown" -le 2 ] || fail "the buffer grew $grown times"
near "the tone's length in ms" "${ms:-0}" 3000 150

# Held up for 200 ms: while the output plays only silence (the title screen) nobody hears it and
# nothing changes; while the tone plays the server runs dry, the buffer grows, and the program
# says so.
held_run() {
  record "$work/held.wav"
  printf '%b' "$1" > "$work/held.txt"
  SONOPROBE_DISPLAY=headless SONOPROBE_CLOCK=real SONOPROBE_SCRIPT="$work/held.txt" "$program" \
    >"$work/out" 2>"$work/err" &
  held=$!
  started_pids+=("$held")
  sleep "$2"
  kill -STOP "$held"; sleep 0.2; kill -CONT "$held"
  wait "$held"
  kill "$recorder"; wait "$recorder" 2>/dev/null
}
held_run 'wait 4500\nquit\n' 2.5
grep -q "its buffer is now" "$work/err" && fail "a hold-up in silence grew the buffer: $(cat "$work/err")"
held_run 'wait 3500\nclick 35 28\nwait 2500\nquit\n' 5
grep -q "its buffer is now 15 ms" "$work/err" || fail "no growth of the buffer after a stop: $(cat "$work/err")"

finish
