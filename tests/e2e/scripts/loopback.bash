# The loopback sweep of host/host_loopback.txt: the latency it measured, and its pass read
# flat. Sourced after common.bash.
#
# A real sound server on a loaded machine can break the sound itself now and then (a late block
# of the capture, an output that ran dry), which reads as a point out of line in that one pass;
# a conversion that read the sound from before its step puts the first points out of line in
# every pass. So a pass out of line is tried again, up to three passes in all, and each one out
# of line is shown.
#
# reads_flat WHAT RUN [ARG ...]: calls RUN ARG... (one sweep that leaves $work/live.png) until
# its pass lies where host/loopback_flat.checks says a flat one does; fails after three passes.
reads_flat() {
  local what="$1" attempt
  shift
  for attempt in 1 2 3; do
    rm -f "$work/live.png"
    "$@"
    [ -f "$work/live.png" ] || { fail "$what: no screenshot live.png"; return; }
    "$probe" shot "$work/live.png" <"$here/../host/loopback_flat.checks" && return
    echo "$what: pass $attempt out of line (above); errors: $(tr '\n' ' ' <"$work/err")"
  done
  fail "$what: no pass of three read the same level at every point"
}

# measured_latency WHAT: the loop's latency the last run said it measured, in $latency (empty
# when it said none, which fails), shown and under 200 ms.
measured_latency() {
  latency=$(sed -n 's/.*shows the output \([0-9.]*\) ms later (measured).*/\1/p' "$work/err")
  [ -n "$latency" ] || fail "$1: no latency measured: $(cat "$work/err")"
  echo "$1: loop latency: ${latency:-?} ms"
  [ -n "$latency" ] && below "$1: latency" "$latency" 200
}
