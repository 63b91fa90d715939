#!/bin/bash
# A newcomer's first make, in a fresh clone of the committed tree: with the libraries out of
# pkg-config's sight (as on a machine without them) the configure fails and names the missing
# Debian packages and the commands that install them; once they are found, the next make
# configures again instead of tripping over the failed tree. `make run` builds only the
# program, `make test` everything.
source "$(dirname "$0")/../scripts/common.bash"
source_dir="$(cd "$here/../../.." && pwd)"
git clone -q "$source_dir" "$work/clone" || { fail "cannot clone $source_dir"; finish; }
cd "$work/clone"

PKG_CONFIG_LIBDIR=/nonexistent make BUILD=b >"$work/first.out" 2>&1 && fail "make succeeded without the libraries"
grep -q "missing: .*libsdl2-dev" "$work/first.out" || fail "the missing packages are not named: $(tail -5 "$work/first.out")"
grep -q "'make deps' installs" "$work/first.out" || fail "make deps is not offered"
[ -f b/CMakeCache.txt ] || fail "the failed configure left no cache (the case to recover from)"

make configure BUILD=b >"$work/second.out" 2>&1 || fail "the second make failed: $(tail -5 "$work/second.out")"
[ -f b/Makefile ] || fail "the second make left no build system"

grep -q -- "--target sonoprobe" <(make -n run BUILD=b) || fail "make run does not build the program alone"
grep -q -- "--target" <(make -n test BUILD=b 2>/dev/null | grep "cmake --build") && fail "make test builds one target only"
finish
