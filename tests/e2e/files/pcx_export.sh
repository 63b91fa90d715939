#!/bin/bash
# The picture export through the Graph window's "X" button: graph.pcx is written, read back by
# Pillow and by ImageMagick's convert it shows the Graph window's pixels in the screen's
# colours, and a second export of the same screen gives the same file; no temporary file is
# left.
source "$(dirname "$0")/../scripts/common.bash"
python=/usr/bin/python3   # Debian's, with python3-pil
run_program pcx_export.txt
[ "$status" -eq 0 ] || fail "exit status $status"

check_shot pcx_window.png <<'CHECKS'
# The pcx filename window at (0, 100) over the graph, its title strip green.
at 10 108 2
CHECKS
[ -f "$work/graph.pcx" ] || fail "no graph.pcx"
[ "$(head -c 4 "$work/graph.pcx" | od -An -tx1 | tr -d ' ')" = 0a050108 ] || fail "graph.pcx does not start 0a 05 01 08"
"$python" "$here/pcx_compare.py" "$work/graph.pcx" "$work/graph.png" || fail "graph.pcx is not the screen (Pillow)"
"$python" "$here/pcx_compare.py" --convert "$work/graph.pcx" "$work/graph.png" || fail "graph.pcx is not the screen (convert)"
cmp -s "$work/graph.pcx" "$work/again.pcx" || fail "two exports of one screen differ"
leftover=$(cd "$work" && ls | grep -v -E '^(graph|again)\.(pcx|png)$|^pcx_window\.png$|^line\.wav$|^opl\.log$|^out$|^err$')
[ -z "$leftover" ] || fail "files left behind: $leftover"
finish
