# A PulseAudio server of the test's own, in the test's private directory: started with no
# configuration but a native socket and the sinks the test loads, and stopped on exit. Sourced
# after common.bash.
#
# Processes the test started, stopped on exit (the server last).
started_pids=()
stop_started() {
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}

# busy_cores N: N processes that keep a core busy each, until the test ends or stop_busy.
busy_pids=()
busy_cores() {
  for _ in $(seq "$1"); do (while :; do :; done) >/dev/null 2>&1 & busy_pids+=($!); done
}
stop_busy() {
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  busy_pids=()
}
trap 'stop_busy; stop_started' EXIT

# start_pulse SINK [SINK ...]: null sinks of those names, the first the default; then
# PULSE_SERVER points at the server and pactl and parec work with it.
start_pulse() {
  command -v pulseaudio >/dev/null && command -v parec >/dev/null ||
    { echo "FAIL: pulseaudio and pulseaudio-utils are not installed (tools/deb-packages.txt)" >&2; exit 1; }
  local dir="$work/pulse"
  mkdir -p "$dir/runtime" "$dir/state"
  {
    echo "load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1"
    for sink in "$@"; do echo "load-module module-null-sink sink_name=$sink"; done
    echo "set-default-sink $1"
  } > "$dir/server.pa"
  # Its own home and runtime directories keep it apart from any other server on the machine;
  # --system=no with a root user is allowed, with a warning.
  export HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime" \
         PULSE_STATE_PATH="$dir/state" PULSE_SERVER="unix:$dir/native"
  pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=file:"$dir/log" >/dev/null 2>&1 &
  pulse_pid=$!
  server_pids=("$pulse_pid")
  session_pids=()
  started_pids=("$pulse_pid" "${started_pids[@]}")
  local tries=0
  until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$pulse_pid" 2>/dev/null; then
      echo "FAIL: the PulseAudio server did not start; its log:" >&2
      cat "$dir/log" >&2 2>/dev/null
      exit 1
    fi
    sleep 0.05
  done
}
