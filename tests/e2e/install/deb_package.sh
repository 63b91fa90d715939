#!/bin/bash
# make deb builds a Debian package with CPack: lintian finds no error in it, its Depends name
# the libraries the programs link, it holds the programs, the man pages, the desktop entry and
# the icon, and unpacked into a scratch root (dpkg -x) its programs run.
# Arguments: the sonoprobe binary (unused), the build directory.
source "$(dirname "$0")/../scripts/common.bash"
source_dir="$(cd "$(dirname "$0")/../../.." && pwd)"

make -s -C "$source_dir" deb BUILD="$build" >"$work/deb.out" 2>&1 ||
  stop "make deb: $(cat "$work/deb.out")"
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$work/deb.out")
[ -f "$deb" ] || stop "no package named in: $(cat "$work/deb.out")"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libcairo2 libcups2 libpulse0 libpng16-16 libc6; do
  echo "$depends" | grep -q "\b$lib\b" || fail "Depends lacks $lib: $depends"
done
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/contents"
for path in usr/bin/sonoprobe usr/bin/gen2csv usr/bin/genplot usr/bin/opl-render \
            usr/share/man/man1/sonoprobe.1.gz usr/share/man/man1/gen2csv.1.gz \
            usr/share/man/man1/genplot.1.gz usr/share/man/man1/opl-render.1.gz \
            usr/share/applications/org.sonoprobe.sonoprobe.desktop \
            usr/share/icons/hicolor/scalable/apps/sonoprobe.svg usr/share/icons/hicolor/128x128/apps/sonoprobe.png \
            usr/share/metainfo/org.sonoprobe.sonoprobe.metainfo.xml usr/share/doc/sonoprobe/copyright; do
  grep -qx "./$path" "$work/contents" || fail "the package lacks /$path"
done

dpkg -x "$deb" "$work/root" || fail "dpkg -x"
"$work/root/usr/bin/sonoprobe" --version >"$work/version" 2>&1 || fail "sonoprobe --version: $(cat "$work/version")"
[ "$(cat "$work/version")" = "Sonoprobe $(dpkg-deb -f "$deb" Version)" ] ||
  fail "sonoprobe --version says $(cat "$work/version"), the package $(dpkg-deb -f "$deb" Version)"
"$work/root/usr/bin/gen2csv" --help >"$work/help" 2>&1 || fail "gen2csv --help: $(cat "$work/help")"
grep -q "^usage: gen2csv" "$work/help" || fail "gen2csv --help: $(cat "$work/help")"

if command -v lintian >/dev/null; then
  # lintian's status is 0 with no error found (warnings are shown, not failed on).
  lintian --allow-root "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"
else
  fail "lintian is not installed (tools/deb-packages.txt lists it)"
fi

finish
