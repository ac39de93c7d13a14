#!/usr/bin/env bash
# A long message on a real terminal (tmux, UTF-8, 80x25, English): Enter
# shows its first lines, End its true last line, Up and PgUp the lines
# before it, and "W" writes the whole
# text, every line of it, although the lister opened before the message
# was extracted.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram readlong
rowof() { pane | grep -nF -- "$1" | head -1 | cut -d: -f1 || true; }

lines=60000
zbuffer "$work/LONG.ZER" "$lines" <<'PY'
from zbuffer import msg, write
import sys
n = int(sys.argv[2])
body = "".join(f"z{i:06d} eine Zeile mit etwas Text\r\n" for i in range(1, n + 1)) + "THE-LAST-LINE\r\n"
msg("/DUNRIK/LONG", "maja@example.org", "Long one", "20261205120000", "long1@example.org", body)
write()
PY

firststart "$work/LONG.ZER" "/DUNRIK/LONG"
ontoboard "/DUNRIK/LONG"
tm send-keys -t demo Enter
waitfor "Long one"
tm send-keys -t demo Home
sleep 0.3

tm send-keys -t demo Enter
waitfor "z000001 eine Zeile"
tm send-keys -t demo End
waitfor "THE-LAST-LINE"
row=$(rowof "THE-LAST-LINE")
[ "$row" -ge 20 ] || fail "the last line is not at the bottom of the page"
# Up from the end shows the lines before it, one and then a page at a time.
shown() { pane | grep -o '^z[0-9]\{6\} eine' | cut -c2-7 | sed 's/^0*//'; }
first=$(shown | head -1)
[ "$(shown | tail -1)" = "$lines" ] || fail "the line before the last is not z$lines"
page=$(( $(shown | wc -l) + 1 ))
tm send-keys -t demo Up
waitfor "$(printf 'z%06d eine' $((first - 1)))"
for _ in 1 2 3; do tm send-keys -t demo PgUp; done
top=$((first - 1 - 3 * page))
waitfor "$(printf 'z%06d eine' "$top")"
[ "$(shown | head -1)" = "$top" ] || fail "three pages up from the end the page starts at z$(shown | head -1), not z$top"

tm send-keys -t demo Home
waitfor "z000001 eine Zeile"
tm send-keys -t demo W
waitfor "Write to file"
tm send-keys -t demo -l "LONG.TXT"
tm send-keys -t demo Enter
out=""
for i in $(seq 150); do
  out=$(find "$home" -iname LONG.TXT | head -1)
  [ -n "$out" ] && grep -qF "THE-LAST-LINE" "$out" && break
  sleep 0.1
done
[ -n "$out" ] || fail "W wrote no file"
grep -qF "THE-LAST-LINE" "$out" || fail "the file lacks the last line"
got=$(grep -c "eine Zeile mit etwas Text" "$out" || true)
[ "$got" -eq "$lines" ] || fail "the file holds $got of the $lines lines"
# The box naming the file closes by itself.
gone "The text is in"

tm send-keys -t demo Escape
waitfor "Long one"
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "a long message: first screen, End to its last line, W writes it whole: all checks passed"
