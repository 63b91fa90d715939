#!/bin/bash
# The program on PipeWire, Debian's desktop sound server, through its PulseAudio service: a
# PipeWire of the test's own (server, session manager, PulseAudio service) with a null sink in a
# private runtime directory. --help names the sink and its monitor in words that read well; the
# tone plays three seconds without a break while half the cores are kept busy; a sweep with the
# sink's monitor as the line input runs.
source "$(dirname "$0")/../scripts/common.bash"
source "$here/pipewire.bash"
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
# runs and names its devices. (Its levels are not checked here: PipeWire hands the monitor's
# capture over in bursts, 0.1-0.5 s and more after the sound left, so the loop's latency is
# often beyond the half second the program waits for a sound to show, and the first points
# then read the silence from before the tone.)
run_program host_loopback.txt SONOPROBE_CARD=host SONOPROBE_CLOCK=real
[ "$status" -eq 0 ] || fail "the sweep: exit status $status: $(cat "$work/err")"
grep -qx "Sonoprobe: audio capture (the line input): Monitor of probe (probe.monitor)" "$work/err" ||
  fail "the line input is not the monitor: $(cat "$work/err")"
finish
