#!/bin/bash
# make install: with PREFIX and DESTDIR the four programs and their man pages land under
# DESTDIR/PREFIX, the programs run from there, and man renders every page without a warning.
# Arguments: the sonoprobe binary (unused), the build directory.
source "$(dirname "$0")/../scripts/common.bash"
source_dir="$(cd "$(dirname "$0")/../../.." && pwd)"

make -s -C "$source_dir" install BUILD="$build" PREFIX=/opt/sonoprobe DESTDIR="$work/root" \
  >"$work/install.out" 2>&1 || stop "make install: $(cat "$work/install.out")"
prefix="$work/root/opt/sonoprobe"
for program in sonoprobe gen2csv genplot opl-render; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not in $prefix/bin"
  page="$prefix/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "no man page for $program"
  MANWIDTH=80 man --warnings -l "$page" >"$work/page" 2>"$work/warnings" || fail "man -l $program.1.gz failed"
  [ -s "$work/warnings" ] && fail "man -l $program.1 warns: $(cat "$work/warnings")"
  grep -q "^NAME" "$work/page" || fail "$program.1 has no NAME section"
  grep -Eq "^ *$program +- " "$work/page" || fail "$program.1 does not name $program"
done
[ -z "$(find "$work/root" -type f | grep -v "^$prefix/")" ] || fail "files outside the prefix: $(find "$work/root" -type f | grep -v "^$prefix/")"

# The installed programs are the built ones and run from where they are.
"$prefix/bin/sonoprobe" --version | grep -q "^Sonoprobe 1.41" || fail "installed sonoprobe --version"
"$prefix/bin/gen2csv" 2>"$work/err"; [ $? -eq 2 ] && grep -q usage "$work/err" || fail "installed gen2csv without a file"
finish
