#!/bin/bash
# A headless run at rest on the real clock sleeps until its next scripted command, a minute away
# here; a stop request from outside (SIGTERM, as `timeout` sends) still ends it at once, with
# 128 + 15 and its register log complete.
source "$(dirname "$0")/../scripts/common.bash"
printf 'wait 60000\nquit\n' > "$work/long.txt"
(cd "$work" && exec env SONOPROBE_DISPLAY=headless SONOPROBE_CLOCK=real SONOPROBE_SCRIPT="$work/long.txt" \
   SONOPROBE_OPL_LOG="$work/opl.log" "$program" >"$work/out" 2>"$work/err") &
player=$!
(sleep 20; kill -KILL "$player" 2>/dev/null) &
watchdog=$!
sleep 4
kill -TERM "$player"
started=$(date +%s%N)
wait "$player"
status=$?
took_ms=$(( ($(date +%s%N) - started) / 1000000 ))
kill "$watchdog" 2>/dev/null; wait "$watchdog" 2>/dev/null
[ "$status" -eq 143 ] || fail "exit status $status, 143 wanted (137: it slept on until killed): $(cat "$work/err")"
below "the time from the signal to the end, ms" "$took_ms" 5000
tail -1 "$work/opl.log" | grep -q " end$" || fail "the register log has no end line: $(tail -2 "$work/opl.log")"
finish
