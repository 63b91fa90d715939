#!/bin/bash
# The tone on a sound server of its own, by hand and for longer than the tests play it:
#
#   tools/pulse-tone-check.sh PROGRAM E2E_PROBE [SECONDS [BUSY_CORES [pulseaudio|pipewire]]]
#                                                 (defaults 20, nproc / 2 and pulseaudio)
#
# Plays the tone for SECONDS into a null sink at the server's default settings (PulseAudio, or
# PipeWire with WirePlumber and its PulseAudio service) while BUSY_CORES processes keep cores
# busy, records the sink's monitor and prints the breaks in the tone (0.3 ms or more of silence
# or a held sample), the server's latency for the stream (its buffer and the sink's, as pactl
# reports them twice a second while the tone plays) and the end-to-end figure: the program's
# own part (the feed's lag: one request, which the null sink makes 2 ms long, and a 1.5 ms
# margin: 3.5 ms) plus the server's.
set -u
program="$(realpath "$1")"
probe="$(realpath "$2")"
seconds="${3:-20}"
busy="${4:-$(( $(nproc) / 2 ))}"
server="${5:-pulseaudio}"
here="$(cd "$(dirname "$0")/../tests/e2e/scripts" && pwd)"
work=$(mktemp -d)
source "$here/pipewire.bash"
case "$server" in
  pulseaudio) start_pulse probe ;;
  pipewire) start_pipewire probe ;;
  *) echo "usage: $0 PROGRAM E2E_PROBE [SECONDS [BUSY_CORES [pulseaudio|pipewire]]]" >&2; exit 2 ;;
esac

busy_cores "$busy"
printf 'wait 3500\nclick 35 28\nwait %d\nquit\n' $((seconds * 1000)) > "$work/script.txt"
parec -d probe.monitor --file-format=wav --rate=48000 --channels=1 --format=s16le "$work/monitor.wav" &
recorder=$!
# The time the machine's hypervisor took from this machine's cores (the steal column of
# /proc/stat, in 10 ms ticks summed over the cores), a second at a time: a core taken away for
# milliseconds breaks a stream whatever its priority.
(while sleep 1; do awk '/^cpu / { print $9 }' /proc/stat; done) > "$work/steal" &
stealer=$!
env SONOPROBE_DISPLAY=headless SONOPROBE_CLOCK=real SONOPROBE_SCRIPT="$work/script.txt" "$program" \
  >"$work/out" 2>"$work/err" &
player=$!
sleep 4.5
for _ in $(seq $((seconds * 2 - 2))); do
  pactl list sink-inputs | awk '/Buffer Latency/ { b = $3 } /Sink Latency/ { s = $3 } END { print b, s }'
  sleep 0.5
done > "$work/latency"
wait "$player"
kill "$recorder" "$stealer"; wait "$recorder" "$stealer" 2>/dev/null
stop_busy
cat "$work/err"
read -r breaks ms < <("$probe" gaps "$work/monitor.wav" 2>"$work/breaks")
echo "breaks: $breaks in $ms ms of tone on $server, $busy cores kept busy"
sed 's/^/  /' "$work/breaks"
# "<ms taken> <second>" for each second the hypervisor took time in, the five most
awk 'NR > 1 && $1 > last { print ($1 - last) * 10, NR - 1 } { last = $1 }' "$work/steal" > "$work/steal_seconds"
awk -v seconds=$(($(wc -l < "$work/steal") - 1)) '{ total += $1 }
     END { printf "taken by the hypervisor: %d ms of core time in the %d s\n", total, seconds }' "$work/steal_seconds"
sort -rn "$work/steal_seconds" | head -5 | awk '{ printf "  %d ms in second %d\n", $1, $2 }'
# (PipeWire's PulseAudio service reports 0 for both.)
awk '{ b += $1; s += $2; n++ }
     END { if (n && b + s > 0) printf "server: buffer %.1f ms, sink %.1f ms; end to end %.1f ms\n", b / n / 1000, s / n / 1000, 3.5 + (b + s) / n / 1000
           else print "server: the server reports no latency for the stream" }' "$work/latency"
