#!/bin/bash
# make install puts the program on the desktop: a menu entry that desktop-file-validate finds
# clean and that starts the installed program, the icon as SVG and as a 128 x 128 PNG where the
# icon theme looks, and AppStream metainfo that appstreamcli finds valid, with a screenshot and
# the entry as its launchable.
# Arguments: the sonoprobe binary (unused), the build directory.
source "$(dirname "$0")/../scripts/common.bash"
source_dir="$(cd "$(dirname "$0")/../../.." && pwd)"

make -s -C "$source_dir" install BUILD="$build" PREFIX=/usr DESTDIR="$work/root" >"$work/install.out" 2>&1 ||
  stop "make install: $(cat "$work/install.out")"
share="$work/root/usr/share"
entry=$(ls "$share"/applications/*.desktop 2>/dev/null)
[ "$(echo "$entry" | wc -w)" -eq 1 ] || fail "one desktop entry expected, found: $entry"
desktop-file-validate "$entry" >"$work/validate" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate")"
[ -s "$work/validate" ] && fail "desktop-file-validate says: $(cat "$work/validate")"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$work/root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$entry")
file "$share/icons/hicolor/128x128/apps/$icon.png" | grep -q "PNG image data, 128 x 128" ||
  fail "no 128 x 128 PNG icon $icon: $(file "$share/icons/hicolor/128x128/apps/$icon.png")"
grep -q "<svg" "$share/icons/hicolor/scalable/apps/$icon.svg" 2>/dev/null || fail "no SVG icon $icon"

metainfo=$(ls "$share"/metainfo/*.metainfo.xml 2>/dev/null)
[ -n "$metainfo" ] || fail "no metainfo"
if [ -n "$metainfo" ]; then
  appstreamcli validate --no-net --explain "$metainfo" >"$work/appstream" 2>&1 || fail "appstreamcli validate: $(cat "$work/appstream")"
  grep -qE '^[EW]:' "$work/appstream" && fail "appstreamcli warns: $(cat "$work/appstream")"
  grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $(basename "$entry")"
  grep -Eq '<image>https://[^<]+\.png</image>' "$metainfo" || fail "the metainfo has no screenshot"
  grep -q "<release version=\"$("$work/root/usr/bin/sonoprobe" --version | awk '{ print $2 }')\"" "$metainfo" ||
    fail "the metainfo's release is not the program's version"
fi

finish
