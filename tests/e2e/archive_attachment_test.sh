#!/usr/bin/env bash
# A message whose body is a zip archive, on a real terminal (tmux, UTF-8,
# 80x25, English): Enter on it opens the archive list, Enter on an entry
# shows that entry, Esc back, and "X" unpacks the entry under the bar into
# the directory the dialog offers.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
command -v zip >/dev/null && command -v unzip >/dev/null || { echo "zip/unzip missing: skipped"; exit 0; }
tmuxprogram archiveattachment
rowof() { pane | grep -nF -- "$1" | head -1 | cut -d: -f1 || true; }

mkdir -p "$work/src"
printf 'first entry text\n' > "$work/src/first.txt"
printf 'second entry text\n' > "$work/src/second.txt"
(cd "$work/src" && zip -X -q ../pack.zip first.txt second.txt)

zbuffer "$work/FIX.ZER" "$work/pack.zip" <<'PY'
from zbuffer import msg, write
import sys
data = open(sys.argv[2], "rb").read()
msg("/DUNRIK/FILES", "maja@example.org", "pack.zip", "20261205120000", "z1@example.org", data,
    ["TYP: BIN", "FILE: pack.zip"])
write()
PY

home="$work/home"
mkdir -p "$home/FILES"
printf 'UnZIP=unzip -o -qq $ARCHIV $DATEI\r\nRTA-Mode=13\r\n' > "$home/DUNRIK.CFG"
firststart "$work/FIX.ZER" "/DUNRIK/FILES"

tm send-keys -t demo Home
sleep 0.3
row=$(rowof "/DUNRIK/FILES")
for i in $(seq $((row - 4))); do tm send-keys -t demo Down; done
tm send-keys -t demo Enter
waitfor "pack.zip"
tm send-keys -t demo Home
sleep 0.3

# Enter on the message: the archive's list.
tm send-keys -t demo Enter
waitfor "first.txt"
waitfor "second.txt"
pane | grep -F "first.txt" | grep -qF "stored" || fail "no method in the entry line"

# Enter on the first entry shows it; Esc back to the list.
tm send-keys -t demo Enter
waitfor "first entry text"
tm send-keys -t demo Escape
waitfor "second.txt"
gone "first entry text"

# The bar stands on the second entry now: X unpacks it.
tm send-keys -t demo X
sleep 0.5
tm send-keys -t demo Enter
for i in $(seq 50); do [ -s "$home/FILES/second.txt" ] && break; sleep 0.1; done
[ "$(cat "$home/FILES/second.txt" 2>/dev/null)" = "second entry text" ] || fail "X unpacked nothing: $(ls "$home/FILES")"
[ -e "$home/FILES/first.txt" ] && fail "X unpacked the wrong entry"

tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "archive attachment: list, Enter on an entry, X unpacks: all checks passed"
