#!/bin/bash
# opl-render from the command line: usage and log errors exit 2 with the line named, a good log
# gives a WAV of exactly the samples the end line asks for.
# Arguments: the sonoprobe binary (unused), the build directory.
source "$(dirname "$0")/../scripts/common.bash"
tool="$build/opl-render"

"$tool" >/dev/null 2>"$work/err"; [ $? -eq 2 ] || fail "no arguments should exit 2"
grep -q usage "$work/err" || fail "no usage text"

"$tool" "$work/missing.log" "$work/out.wav" 2>"$work/err"; [ $? -eq 2 ] || fail "missing log should exit 2"

printf '0 01 20\n10 b0 2a\n5 a0 41\n100 end\n' >"$work/bad.log"
"$tool" "$work/bad.log" "$work/out.wav" 2>"$work/err"; [ $? -eq 2 ] || fail "backwards log should exit 2"
grep -q 'line 3' "$work/err" || fail "the error should name line 3: $(cat "$work/err")"

printf '# tone\n0 01 20\n0 23 21\n0 63 f0\n0 a0 41\n0 b0 2a\n49716 end\n' >"$work/good.log"
"$tool" "$work/good.log" "$work/out.wav" || fail "good log should exit 0"
size=$(stat -c %s "$work/out.wav")
[ "$size" -eq $((44 + 2 * 49716)) ] || fail "wav size $size"
[ "$(head -c 4 "$work/out.wav")" = "RIFF" ] || fail "no RIFF header"

"$tool" "$work/good.log" "$work/no/such/dir/out.wav" 2>"$work/err"; [ $? -eq 1 ] || fail "unwritable output should exit 1"
finish
