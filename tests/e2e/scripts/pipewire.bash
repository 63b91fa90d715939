# PipeWire of the test's own, as Debian's desktop runs it: the server, its session manager
# (WirePlumber, which links streams to devices) and its PulseAudio service, with a D-Bus session
# bus of their own, all in the test's private directory; null sinks loaded through the PulseAudio
# service. Sourced after common.bash; sources pulse.bash for its helpers (the processes started,
# the busy cores) and sets up the same things as start_pulse does: PULSE_SERVER points at the
# service and pactl and parec work with it; server_pids are the server's processes, session_pids
# the session manager's.
source "$here/pulse.bash"

# start_pipewire SINK [SINK ...]: null sinks of those names, the first the default.
start_pipewire() {
  local cmd
  for cmd in pipewire wireplumber pipewire-pulse dbus-daemon pactl parec; do
    command -v "$cmd" >/dev/null ||
      { echo "FAIL: $cmd is not installed (tools/deb-packages.txt)" >&2; exit 1; }
  done
  local dir="$work/pipewire"
  mkdir -p "$dir/runtime" "$dir/state" "$dir/config"
  unset PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH PIPEWIRE_REMOTE
  export HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_STATE_HOME="$dir/state" XDG_CONFIG_HOME="$dir/config" \
         DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/runtime/bus"
  dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$dir/dbus.log" 2>&1 &
  started_pids=("$!" "${started_pids[@]}")
  local tries=0
  until [ -S "$dir/runtime/bus" ]; do
    tries=$((tries + 1)); [ "$tries" -gt 100 ] && { echo "FAIL: no D-Bus session bus" >&2; exit 1; }
    sleep 0.05
  done
  pipewire >"$dir/pipewire.log" 2>&1 &
  local server=$!
  until [ -S "$dir/runtime/pipewire-0" ]; do
    tries=$((tries + 1)); [ "$tries" -gt 200 ] && { echo "FAIL: PipeWire did not start: $(tail -3 "$dir/pipewire.log")" >&2; exit 1; }
    sleep 0.05
  done
  wireplumber >"$dir/wireplumber.log" 2>&1 &
  local session=$!
  pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 &
  local service=$!
  # The session manager wakes now and then on its own account (a few times a second here,
  # with no client at all): it is counted apart from the server.
  server_pids=("$service" "$server")
  session_pids=("$session")
  started_pids=("$service" "$session" "$server" "${started_pids[@]}")
  export PULSE_SERVER="unix:$dir/runtime/pulse/native"
  until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$service" 2>/dev/null; then
      echo "FAIL: PipeWire's PulseAudio service did not start: $(tail -3 "$dir/pipewire-pulse.log")" >&2
      exit 1
    fi
    sleep 0.05
  done
  local sink
  for sink in "$@"; do pactl load-module module-null-sink sink_name="$sink" >/dev/null; done
  pactl set-default-sink "$1"
  until pactl info 2>/dev/null | grep -q "^Default Sink: $1$"; do
    tries=$((tries + 1)); [ "$tries" -gt 300 ] && { echo "FAIL: the null sink $1 did not come" >&2; exit 1; }
    sleep 0.05
  done
}
