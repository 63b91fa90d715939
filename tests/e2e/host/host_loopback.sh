#!/bin/bash
# A sweep through a real sound server: a PulseAudio server of the test's own with a null sink
# whose monitor is the default source, so that the card's line output comes back into its line
# input as through a wire. On the real clock, at step time 0, every point of the pass reads the
# same level as the first, within 3 steps: a conversion waits until the input shows the sound of
# the last register write. (Reading the newest captured sample instead, the first points read
# the silence from before the tone started.) The program reports the loop's latency it
# measured.
source "$(dirname "$0")/../scripts/common.bash"
source "$here/loopback.bash"
command -v pulseaudio >/dev/null || { fail "pulseaudio is not installed (tools/deb-packages.txt)"; finish; }

pa=$(mktemp -d)
XDG_RUNTIME_DIR="$pa" HOME="$pa" pulseaudio --daemonize=no -n --exit-idle-time=-1 \
  --use-pid-file=no --disable-shm=yes --log-target=stderr \
  --load="module-null-sink sink_name=sonoprobe_loop rate=48000" \
  --load="module-native-protocol-unix socket=$pa/native auth-anonymous=1" 2>"$pa/server.log" &
pa_pid=$!
trap 'kill "$pa_pid" 2>/dev/null; wait "$pa_pid" 2>/dev/null; rm -rf "$pa" "$work"' EXIT
for _ in $(seq 50); do
  PULSE_SERVER="unix:$pa/native" pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
PULSE_SERVER="unix:$pa/native" pactl info 2>/dev/null | grep -q "Default Source: sonoprobe_loop.monitor" ||
  { fail "the sound server did not start: $(tail -3 "$pa/server.log")"; finish; }

# The sound server's client library keeps a few blocks to the end of the program; the leak
# check of the sanitizer build leaves those to it and still checks the program's own.
echo "leak:libpulse.so" >"$pa/leaks.supp"

# The sweep through both ways to the server: the program's own libpulse streams (what a user
# gets; they name a device with its server name, "Null Output (sonoprobe_loop)") and SDL's
# PulseAudio driver, chosen by SDL_AUDIODRIVER (it names it "Null Output" alone). libpulse hands
# the monitor's capture over in pieces of a few dozen samples with pauses of several ms between
# some; SDL in blocks of its own size.
#
# Through the null sink the tone's peak 8168 comes back as it left, and the line input's default
# gain (+10.1 dB, the bench's calibration) makes it read as a wire on the bench does:
# 128 + 8168 x 3.21 / 256 = 230. The live plot in the SweepGraf window (moved up to (100, 305)
# to fit the screen) shows it; loopback_flat.checks says where a flat pass lies.
unset SDL_AUDIODRIVER
# sweep_through WAY: one run of the script through that way, its checks but the flat line's.
sweep_through() {
  local way="$1" driver shown
  if [ "$way" = sdl ]; then driver=(SDL_AUDIODRIVER=pulseaudio); shown="Null Output$"; else
    driver=(); shown="Null Output (sonoprobe_loop)$"; fi
  run_program host_loopback.txt SONOPROBE_CARD=host SONOPROBE_CLOCK=real "${driver[@]}" \
    PULSE_SERVER="unix:$pa/native" XDG_RUNTIME_DIR="$pa" LSAN_OPTIONS="suppressions=$pa/leaks.supp"
  [ "$status" -eq 0 ] || fail "$way: exit status $status: $(cat "$work/err")"
  grep -q "audio output: $shown" "$work/err" || fail "$way: not the expected way out: $(cat "$work/err")"
  measured_latency "$way"
  [ -n "$latency" ] && below "$way: latency (from below)" 1 "$latency"
}

# The flat line, through the program's own streams, the way a user's sound goes.
reads_flat libpulse sweep_through libpulse

# SDL's PulseAudio driver keeps a queue only one callback long, and its output breaks up now
# and then even on an idle machine (the reason the program has streams of its own); a break
# reads as a low point anywhere in the pass. Through it the run must start, name its way out
# and measure the loop.
sweep_through sdl
finish
