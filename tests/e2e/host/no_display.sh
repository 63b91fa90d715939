#!/bin/bash
# Without a display the program says so and what to do, and ends with status 2 - unless it
# was given a script, which it then runs headless. A window asked for where none can open is
# refused the same way, never run invisibly. Every run has a hard time limit.
# Arguments: the sonoprobe binary, the build directory.
source "$(dirname "$0")/../scripts/common.bash"
printf 'wait 100\n' >"$work/keys.txt"
# SDL's video start on a display that is not there leaves a block of libdbus's behind; the
# sanitizer build's leak check keeps looking at everything else.
printf 'leak:libdbus-1.so\n' >"$work/leaks.supp"

# case NAME WANT_STATUS WANT_TEXT... -- ENV...: one run, stderr must hold every text.
case_run() {
  local name="$1" want="$2"; shift 2
  local texts=()
  while [ "$1" != "--" ]; do texts+=("$1"); shift; done
  shift
  (cd "$work" && timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SONOPROBE_DISPLAY -u SONOPROBE_SCRIPT \
     LSAN_OPTIONS="suppressions=$work/leaks.supp" "$@" "$program" >"$work/out" 2>"$work/err")
  local status=$?
  [ "$status" -eq "$want" ] || fail "$name: status $status, expected $want; stderr: $(cat "$work/err")"
  for t in "${texts[@]}"; do
    grep -qF -- "$t" "$work/err" || fail "$name: stderr lacks \"$t\": $(cat "$work/err")"
  done
}

case_run "nothing set" 2 "no display found" "DISPLAY=:0" "SONOPROBE_DISPLAY=headless SONOPROBE_SCRIPT=" --
case_run "window asked for" 2 "SONOPROBE_DISPLAY=window is refused: no display found" "SONOPROBE_SCRIPT=" -- \
  SONOPROBE_DISPLAY=window
case_run "window on a display that is not there" 2 "SONOPROBE_DISPLAY=window is refused" -- \
  SONOPROBE_DISPLAY=window DISPLAY=:nothing-here-$$
case_run "a script, no display" 0 "no display found, running headless" -- SONOPROBE_SCRIPT="$work/keys.txt"
case_run "headless asked for" 0 -- SONOPROBE_DISPLAY=headless
[ -s "$work/err" ] && fail "headless asked for: a message on stderr: $(cat "$work/err")"

finish
