#!/bin/bash
# The man pages say what the programs do: every setting sonoprobe --help lists is on its page
# with the same values and ranges, and no other; the exit statuses are the same on both; the
# tools' options and ranges are on theirs; each page carries the version --version prints.
# Arguments: the sonoprobe binary, the build directory.
source "$(dirname "$0")/../scripts/common.bash"
man_dir="$(cd "$(dirname "$0")/../../../docs/man" && pwd)"

# The page as a reader sees it, plain ASCII, one paragraph a line where it fits.
render() { LC_ALL=C MANWIDTH=400 man -l "$man_dir/$1.1" 2>/dev/null | col -bx; }
# The lines of one section of a rendered page.
section() { awk -v s="$2" '/^[A-Z]/ { on = ($0 == s) ; next } on' "$1"; }
# "32K to 1024M", "320x200 to 4000x4000", "-200 to 20": the ranges a text gives.
ranges() { grep -oE -- '-?[0-9][0-9.x]*[KM]? to -?[0-9][0-9.x]*[KM]?' || true; }

env -u SONOPROBE_DISPLAY "$program" --help >"$work/help" 2>&1 || fail "sonoprobe --help: $(cat "$work/help")"
render sonoprobe >"$work/page"
section "$work/page" ENVIRONMENT >"$work/env"
section "$work/page" "EXIT STATUS" >"$work/status"

# Settings: the same names, each enumeration and range on both.
grep -E '^  SONOPROBE_' "$work/help" | awk '{ print $1 }' | sort -u >"$work/help_names"
grep -oE 'SONOPROBE_[A-Z_]+=' "$work/env" | tr -d = | sort -u >"$work/page_names"
diff "$work/help_names" "$work/page_names" >"$work/diff" ||
  fail "settings differ between --help (<) and the man page (>): $(cat "$work/diff")"
while read -r name form rest; do
  case "$form" in
    \<*) ;;
    *) grep -qF -- "$name=$form" "$work/env" || fail "the man page lacks $name=$form" ;;
  esac
  while read -r range; do
    [ -z "$range" ] && continue
    grep -A3 -F -- "$name=" "$work/env" | grep -qF -- "$range" || fail "the man page lacks $name's range $range"
  done < <(echo "$rest" | ranges)
done < <(grep -E '^  SONOPROBE_' "$work/help")

# Exit statuses: the same codes.
awk '/^Exit status:/ { on = 1; next } /^[A-Z]/ { on = 0 } on && $1 ~ /^[0-9]/ { print $1 }' "$work/help" | sort >"$work/help_status"
grep -oE '^ {7}([0-9]+|128\+n) ' "$work/status" | tr -d ' ' | sort >"$work/page_status"
[ -s "$work/help_status" ] || fail "--help lists no exit status"
diff "$work/help_status" "$work/page_status" >"$work/diff" ||
  fail "exit statuses differ between --help (<) and the man page (>): $(cat "$work/diff")"

# The tools: every option their --help gives, and its range, is on their page.
for tool in gen2csv genplot; do
  "$build/$tool" --help >"$work/tool_help" 2>&1
  render "$tool" >"$work/tool_page"
  for option in $(grep -oE -- '(^| |\[)-(-[a-z-]+|o)\b' "$work/tool_help" | tr -d ' [' | sort -u); do
    grep -qE -- "(^| )$option( |$)" "$work/tool_page" || fail "$tool.1 lacks the option $option"
  done
  while read -r range; do
    grep -qF -- "$range" "$work/tool_page" || fail "$tool.1 lacks the range $range"
  done < <(ranges <"$work/tool_help")
done

# One version: the one --version prints, on every page's footer.
version="$("$program" --version | awk '{ print $2 }')"
[ "$version" = "1.41" ] || fail "--version gives $version, the title shows 1.41"
for page in sonoprobe gen2csv genplot opl-render; do
  head -3 "$man_dir/$page.1" | grep -q "^\.TH .*\"Sonoprobe $version\"" || fail "$page.1 does not carry Sonoprobe $version"
done

finish
