# Helpers of the end-to-end runs: run the program headless on a script with its recordings,
# then check its exit status, its output, its screenshots, its register log and its line output.
# Sourced by tests/e2e/<subject>/*.sh with $1 the program and $2 the build directory.
set -u
program="$(realpath "$1")"
build="$(realpath "$2")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"   # the shared helpers
own="$(cd "$(dirname "$0")" && pwd)"                   # the test's folder, with its scripts
probe="$build/e2e-probe"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# stop WHAT: a check the rest depends on failed; shows what the last run printed and ends.
stop() {
  fail "$*"
  [ -f "$work/out" ] && { echo "--- output" >&2; cat "$work/out" >&2; }
  [ -f "$work/err" ] && { echo "--- errors" >&2; cat "$work/err" >&2; }
  finish
}
finish() {
  if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed" >&2; exit 1; fi
  echo "ok"
}

# run_program SCRIPT [NAME=VALUE ...]: runs in $work with those settings added, leaving
# $work/out (stdout), $work/err, $work/line.wav, $work/opl.log, and the exit status in $status.
# SCRIPT is a file of the test's own folder, or an absolute path (a script the test wrote itself).
run_program() {
  local script="$1"
  shift
  [[ "$script" = /* ]] || script="$own/$script"
  rm -f "$work/line.wav" "$work/opl.log"
  (cd "$work" && env SONOPROBE_DISPLAY=headless SONOPROBE_SCRIPT="$script" \
     SONOPROBE_WAV="$work/line.wav" SONOPROBE_OPL_LOG="$work/opl.log" "$@" \
     "$program" >"$work/out" 2>"$work/err")
  status=$?
  recorded || fail "the run left no line recording or register log"
}

# The line output and the register writes were recorded (SONOPROBE_WAV, SONOPROBE_OPL_LOG).
recorded() { [ -f "$work/line.wav" ] && [ -f "$work/opl.log" ]; }

# check_shot FILE < checks: the e2e-probe checks on a screenshot taken in $work.
check_shot() {
  if [ ! -f "$work/$1" ]; then fail "no screenshot $1"; return; fi
  "$probe" shot "$work/$1" || fail "screenshot $1"
}

# tone FROM_MS TO_MS: sets hz and db for that stretch of the line output.
tone() {
  read -r hz db < <("$probe" tone "$work/line.wav" "$1" "$2")
}

# near WHAT VALUE WANT TOLERANCE
near() {
  awk -v v="$2" -v w="$3" -v t="$4" 'BEGIN { d = v - w; if (d < 0) d = -d; exit !(d <= t) }' ||
    fail "$1: $2, expected $3 +- $4"
}

# below WHAT VALUE LIMIT
below() {
  awk -v v="$2" -v l="$3" 'BEGIN { exit !(v < l) }' || fail "$1: $2, expected below $3"
}

# ms_of_sample N: the clock time of a line-output sample (the chip's rate is 49716 Hz).
ms_of_sample() { awk -v s="$1" 'BEGIN { printf "%d", s * 1000 / 49716 }'; }

# Register writes of the log as "<ms> <reg> <value>", comments and the end line left out.
log_writes() { awk '$2 != "end" && $1 !~ /^#/ { printf "%d %s %s\n", $1 * 1000 / 49716, $2, $3 }' "$work/opl.log"; }

# Channel 1's key-on register 0xB0 as "<ms> <key on 0/1> <block> <F-number high bits>".
key_writes() {
  log_writes | while read -r ms reg value; do
    [ "$reg" = b0 ] || continue
    v=$((16#$value))
    echo "$ms $(( (v >> 5) & 1 )) $(( (v >> 2) & 7 )) $(( v & 3 ))"
  done
}

# Channel 1's F-number at each write of 0xB0 (which completes a change), as "<ms> <F-number>".
fnum_writes() {
  local low=0
  log_writes | while read -r ms reg value; do
    case "$reg" in
      a0) low=$((16#$value)) ;;
      b0) echo "$ms $(( (16#$value & 3) << 8 | low ))" ;;
    esac
  done
}
