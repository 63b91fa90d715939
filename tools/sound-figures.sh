#!/bin/bash
# The program at rest and quick to sound, on a sound server of its own:
#
#   tools/sound-figures.sh pulseaudio|pipewire PROGRAM [REST_SECONDS]   (default 30)
#
# At rest: starts a server with a null sink (PulseAudio, or PipeWire with WirePlumber and its
# PulseAudio service), runs the program headless on the real clock with the tone off, waits 10 s
# and prints, over REST_SECONDS, the CPU each thread of the program and each process of the
# server used (from /proc/<pid>/task/*/schedstat, in ns) as a share of one core, and how often
# each was woken (voluntary context switches a second), with the sums.
#
# Quick to sound: runs the program again with its register log, captures the sink's monitor
# timestamped on CLOCK_MONOTONIC (tools/monitor-latency.py) and switches the tone on three
# times: after 12 s of silence (from rest), then twice 1.5 s after it was switched off (while
# the output still plays silence). Prints the time from each key-on write to its first sample at
# the monitor.
set -u
server="$1"
program="$(realpath "$2")"
seconds="${3:-30}"
tools="$(cd "$(dirname "$0")" && pwd)"
here="$tools/../tests/e2e/scripts"
work=$(mktemp -d)
source "$here/pipewire.bash"
case "$server" in
  pulseaudio) start_pulse probe ;;
  pipewire) start_pipewire probe ;;
  *) echo "usage: $0 pulseaudio|pipewire PROGRAM [REST_SECONDS]" >&2; exit 2 ;;
esac

# "name ns switches" for every thread of the given processes
sample() {
  local pid task
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*; do
      local name sw ns
      name=$(tr ' ' '_' < "$task/comm")
      sw=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")
      ns=$(awk '{ print $1 }' "$task/schedstat")
      echo "$name-${task##*/} $ns $sw"
    done
  done
}
report() {   # before after label
  join <(sort "$1") <(sort "$2") | awk -v s="$seconds" -v label="$3" '
    { cpu = ($4 - $2) / 1e9; wake = ($5 - $3) / s; tc += cpu; tw += wake
      printf "  %-28s %6.3f %% of a core, %6.1f wake-ups a second\n", $1, 100 * cpu / s, wake }
    END { printf "  %-28s %6.3f %% of a core, %6.1f wake-ups a second\n", label " in all", 100 * tc / s, tw }'
}

printf 'wait %d\nquit\n' $(( (seconds + 12) * 1000 )) > "$work/rest.txt"
env SONOPROBE_DISPLAY=headless SONOPROBE_CLOCK=real SONOPROBE_SCRIPT="$work/rest.txt" "$program" \
  >"$work/out" 2>"$work/err" &
player=$!
started_pids=("$player" "${started_pids[@]}")
sleep 10
sample "$player" > "$work/program.before"
sample "${server_pids[@]}" > "$work/server.before"
sample "${session_pids[@]}" > "$work/session.before"
sleep "$seconds"
sample "$player" > "$work/program.after"
sample "${server_pids[@]}" > "$work/server.after"
sample "${session_pids[@]}" > "$work/session.after"
kill "$player" 2>/dev/null; wait "$player" 2>/dev/null
echo "At rest on $server, ${seconds} s after 10 s ($(grep -c . "$work/err") lines on stderr: $(head -1 "$work/err")):"
echo " the program:"
report "$work/program.before" "$work/program.after" program
echo " the server:"
report "$work/server.before" "$work/server.after" server
if [ "${#session_pids[@]}" -gt 0 ]; then
  echo " the session manager (it wakes on its own account too):"
  report "$work/session.before" "$work/session.after" "session manager"
fi

printf 'wait 12000\nkey Enter\nwait 1500\nkey Enter\nwait 1500\nkey Enter\nwait 1500\nkey Enter\nwait 1500\nkey Enter\nwait 1500\nquit\n' \
  > "$work/keys.txt"
python3 "$tools/monitor-latency.py" record probe.monitor "$work/capture.json" &
recorder=$!
sleep 0.5
env SONOPROBE_DISPLAY=headless SONOPROBE_CLOCK=real SONOPROBE_SCRIPT="$work/keys.txt" \
  SONOPROBE_OPL_LOG="$work/opl.log" "$program" >"$work/out" 2>"$work/err"
sleep 0.5
kill -TERM "$recorder"; wait "$recorder"
echo "From a key-on write to its first sample at the monitor on $server:"
python3 "$tools/monitor-latency.py" match "$work/capture.json" "$work/opl.log" |
  awk 'NR == 1 { w = "from rest" } NR > 1 { w = "while playing" } { printf "  %-14s %s ms\n", w, $2 }'
