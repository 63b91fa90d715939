#!/bin/bash
# The program on PipeWire, Debian's desktop sound server, through its PulseAudio service: a
# PipeWire of the test's own (server, session manager, PulseAudio service) with a null sink in a
# private runtime directory. --help names the sink and its monitor in words that read well; the
# tone plays three seconds without a break while half the cores are kept busy; a sweep with the
# sink's monitor as the line input reads flat.
source "$(dirname "$0")/../scripts/common.bash"
source "$here/pipewire.bash"
source "$here/loopback.bash"
start_pipewire probe
# The sound server's client library keeps a few blocks to the end of the program; the leak
# check of the sanitizer build leaves those to it and still checks the program's own.
echo "leak:libpulse.so" >"$work/leaks.supp"
export LSAN_OPTIONS="suppressions=$work/leaks.supp"

"$program" --help >"$work/help" 2>&1
grep -qx "      probe" "$work/help" || fail "--help does not list the sink as \"probe\": $(cat "$work/help")"
grep -qx "      Monitor of probe (probe.monitor)" "$work/help" || fail "--help does not list the monitor: $(cat "$work/help")"
grep -q "Audio/Sink" "$work/help" && fail "--help shows PipeWire's made-up description: $(cat "$work/help")"

busy_cores $(( ($(nproc) + 1) / 2 ))
parec -d probe.monitor --latency-msec=10 --file-format=wav --rate=48000 --channels=1 --format=s16le \
  "$work/monitor.wav" &
recorder=$!
run_program pulse_tone.txt SONOPROBE_CLOCK=real
kill "$recorder"; wait "$recorder" 2>/dev/null
stop_busy
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/err")"
grep -qx "Sonoprobe: audio output: probe" "$work/err" || fail "the output played on is not named: $(cat "$work/err")"
read -r breaks ms < <("$probe" gaps "$work/monitor.wav")
grown=$(grep -c "its buffer is now" "$work/err")
[ "${breaks:-x}" -le "$grown" ] 2>/dev/null || fail "$breaks breaks in the tone; $(cat "$work/err")"
[ "$grown" -le 2 ] || fail "the buffer grew $grown times"
near "the tone's length in ms" "${ms:-0}" 3000 150

# The sweep of host_loopback.sh with the monitor (the default source) as the line input: it
# names its devices, measures the loop's latency and reads flat from its first point on.
# (Through a connection shared with the output the service held the capture back for up to
# 2.5 s, and the first points read the silence from before the tone.)
loopback() {
  run_program host_loopback.txt SONOPROBE_CARD=host SONOPROBE_CLOCK=real
  [ "$status" -eq 0 ] || fail "the sweep: exit status $status: $(cat "$work/err")"
  grep -qx "Sonoprobe: audio capture (the line input): Monitor of probe (probe.monitor)" "$work/err" ||
    fail "the line input is not the monitor: $(cat "$work/err")"
  measured_latency pipewire
}
reads_flat pipewire loopback
finish
