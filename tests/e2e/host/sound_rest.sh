#!/bin/bash
# At rest the program and the sound server rest, and the tone comes quickly, on PulseAudio and
# on PipeWire, each a server of the test's own with a null sink. With the tone off for seconds,
# over 5 s: each of the program's threads wakes at most twice a second and the program uses at
# most 0.1 % of a core; the server wakes at most twice a second more than it does with no
# program at all. Then the tone switched on from rest and twice more while the output still
# plays silence is heard each time at the sink's monitor (the figures, from a key-on write to
# its first sample there, are printed; tools/sound-figures.sh gives them over longer runs).
source "$(dirname "$0")/../scripts/common.bash"
source "$here/pipewire.bash"
echo "leak:libpulse.so" >"$work/leaks.supp"
export LSAN_OPTIONS="suppressions=$work/leaks.supp"
tools="$here/../../../tools"
window=5

# "ns switches" summed over every thread of the given processes
usage() {
  local pid
  for pid in "$@"; do cat /proc/"$pid"/task/*/schedstat; done | awk '{ ns += $1 } END { printf "%d ", ns }'
  for pid in "$@"; do cat /proc/"$pid"/task/*/status; done | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'
}
# the most wake-ups of one thread of a process between two samples of per-thread switches
threads() { for task in /proc/"$1"/task/*; do echo "${task##*/} $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")"; done | sort; }

check_server() {
  local server="$1"
  read -r ns0 sw0 < <(usage "${server_pids[@]}")
  sleep "$window"
  read -r ns1 sw1 < <(usage "${server_pids[@]}")
  local alone=$(( sw1 - sw0 ))

  printf 'wait %d\nquit\n' $(( (window + 9) * 1000 )) > "$work/rest.txt"
  env SONOPROBE_DISPLAY=headless SONOPROBE_CLOCK=real SONOPROBE_SCRIPT="$work/rest.txt" "$program" \
    >"$work/out" 2>"$work/err" &
  local player=$!
  started_pids=("$player" "${started_pids[@]}")
  sleep 8   # the title screen's 3 s, then 5 s of silence before the output rests
  threads "$player" > "$work/threads.before"
  read -r pns0 psw0 < <(usage "$player")
  read -r ns0 sw0 < <(usage "${server_pids[@]}")
  sleep "$window"
  threads "$player" > "$work/threads.after"
  read -r pns1 psw1 < <(usage "$player")
  read -r ns1 sw1 < <(usage "${server_pids[@]}")
  wait "$player"
  grep -q "audio output:" "$work/err" || fail "$server: no audio output: $(cat "$work/err")"
  local most
  most=$(join "$work/threads.before" "$work/threads.after" | awk '{ d = $3 - $2; if (d > m) m = d } END { print m + 0 }')
  echo "$server at rest: the program $(( (pns1 - pns0) / 1000 )) us of CPU, its busiest thread woken $most times," \
       "in ${window} s; the server woken $(( sw1 - sw0 )) times ($alone with no program)"
  [ "$most" -le $(( 2 * window )) ] || fail "$server: a thread of the program woke $most times in $window s"
  [ $(( pns1 - pns0 )) -le $(( window * 1000000 )) ] || fail "$server: the program used $(( pns1 - pns0 )) ns in $window s"
  [ $(( sw1 - sw0 )) -le $(( alone + 2 * window )) ] ||
    fail "$server: the server woke $(( sw1 - sw0 )) times in $window s with the program at rest, $alone without it"

  printf 'wait 8000\nkey Enter\nwait 700\nkey Enter\nwait 700\nkey Enter\nwait 700\nkey Enter\nwait 700\nkey Enter\nwait 500\nquit\n' \
    > "$work/keys.txt"
  python3 "$tools/monitor-latency.py" record probe.monitor "$work/capture.json" &
  local recorder=$!
  sleep 0.5
  env SONOPROBE_DISPLAY=headless SONOPROBE_CLOCK=real SONOPROBE_SCRIPT="$work/keys.txt" \
    SONOPROBE_OPL_LOG="$work/opl.log" "$program" >"$work/out" 2>"$work/err"
  sleep 0.3
  kill -TERM "$recorder"; wait "$recorder"
  python3 "$tools/monitor-latency.py" match "$work/capture.json" "$work/opl.log" > "$work/latency"
  echo "$server: from a key-on to the monitor, ms (from rest, then while playing): $(awk '{ printf "%s ", $2 }' "$work/latency")"
  [ "$(grep -c . "$work/latency")" -eq 3 ] || fail "$server: not three key-ons: $(cat "$work/latency")"
  awk '$2 == "none" || $2 > 50 { exit 1 }' "$work/latency" || fail "$server: a key-on not heard within 50 ms"
}

start_pulse probe
check_server pulseaudio
start_pipewire probe
check_server pipewire
finish
