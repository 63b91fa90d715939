#!/bin/bash
# A PulseAudio server that takes connections but does not answer them (stopped with SIGSTOP
# before the program starts) does not hold the program up: it waits a moment for the answer,
# says in one line that the server did not answer, and runs silently, as it does when a server
# goes away mid-run. --help does not wait on it either. Each run has a hard time limit.
source "$(dirname "$0")/../scripts/common.bash"
source "$here/pulse.bash"
start_pulse probe
kill -STOP "$pulse_pid"

printf 'wait 500\nquit\n' > "$work/short.txt"
for clock in real virtual; do
  for card in bench host; do
    env SONOPROBE_DISPLAY=headless SONOPROBE_CLOCK=$clock SONOPROBE_CARD=$card SONOPROBE_SCRIPT="$work/short.txt" \
      timeout 10 "$program" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "$clock clock, $card card: exit status $status (124: held up): $(cat "$work/err")"
    lines=$(grep -c "did not answer within 1.5 s" "$work/err")
    [ "$clock" = real ] && want=1 || want=0
    [ "$card" = host ] && want=$((want + 1))
    [ "$lines" -eq "$want" ] || fail "$clock clock, $card card: $lines lines about the server, $want wanted: $(cat "$work/err")"
  done
done

timeout 10 "$program" --help >"$work/help" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "--help: exit status $status (124: held up)"
grep -A1 "^Audio output devices:" "$work/help" | grep -q "(none found)" || fail "--help lists devices: $(cat "$work/help")"

kill -CONT "$pulse_pid"
# Answering again, the same server is used as ever.
env SONOPROBE_DISPLAY=headless SONOPROBE_CLOCK=real SONOPROBE_SCRIPT="$work/short.txt" \
  timeout 10 "$program" >"$work/out" 2>"$work/err"
grep -qx "Sonoprobe: audio output: Null Output (probe)" "$work/err" || fail "the server once it answers: $(cat "$work/err")"
finish
