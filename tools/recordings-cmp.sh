#!/bin/bash
# By hand, after a change that must not change what the program does: runs every end-to-end
# script on the virtual clock with two builds of the program, each with the settings its test
# gives it, and compares every file the runs leave (screenshots, line output, register logs,
# saved sweeps and pictures) byte for byte.
#   tools/recordings-cmp.sh OLD_PROGRAM NEW_PROGRAM
# Prints one line per file that differs or is missing, then the count of identical files;
# exits 1 when anything differs.
set -u
[ $# -eq 2 ] || { echo "usage: $0 OLD_PROGRAM NEW_PROGRAM" >&2; exit 2; }
old="$(realpath "$1")"
new="$(realpath "$2")"
tests="$(cd "$(dirname "$0")/../tests/e2e" && pwd)"
work=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT; [ -n "${KEEP:-}" ] && echo "recordings kept in $work"

# The runs of test T: each `run_program SCRIPT SETTINGS...` line of T.sh whose script is a file
# beside it, on the virtual clock (a real clock's recordings differ run to run).
runs_of() {
  grep -E '^[[:space:]]*run_program [a-z_]+\.txt' "$1" | grep -v 'SONOPROBE_CLOCK=real' |
    sed -E 's/^[[:space:]]*run_program //; s/[[:space:]]*\\?$//'
}

# record PROGRAM DIR: every run of every test, each test's runs in one folder of DIR, in order
# (a later run may load what an earlier one saved).
record() {
  local program="$1" dir="$2" test name line script
  for test in "$tests"/*/*.sh; do
    name=$(basename "$test" .sh)
    while read -r line; do
      [ -n "$line" ] || continue
      read -r script settings <<<"$line"
      mkdir -p "$dir/$name"
      (cd "$dir/$name" && env SONOPROBE_DISPLAY=headless SONOPROBE_SCRIPT="$(dirname "$test")/$script" \
         SONOPROBE_WAV="$dir/$name/${script%.txt}.wav" SONOPROBE_OPL_LOG="$dir/$name/${script%.txt}.log" \
         $settings timeout 300 "$program" >"${script%.txt}.out" 2>"${script%.txt}.err"
       echo "status $?" >>"${script%.txt}.out")
    done < <(runs_of "$test")
  done
}

record "$old" "$work/old" &
record "$new" "$work/new"
wait
same=0
differ=0
while read -r file; do
  if cmp -s "$work/old/$file" "$work/new/$file"; then
    same=$((same + 1))
  else
    echo "differs: $file"
    differ=$((differ + 1))
  fi
done < <( (cd "$work/old" && find . -type f; cd "$work/new" && find . -type f) | sort -u)
echo "$same files identical, $differ differ"
[ "$differ" -eq 0 ]
