#!/usr/bin/env bash
# Leaving the archive viewer redraws the screen it covered (tmux, 80x25),
# in English and German: a message whose body is a zip archive, Enter on
# it in the message list shows the archive's entries under their title
# row; after Esc (reader and viewer end together) the message list is
# drawn whole again: no title row, no entry line is left of the viewer.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
command -v zip >/dev/null || { echo "zip missing: skipped"; exit 0; }
tmuxprogram archiveleave
row() { pane | sed -n "$1p"; }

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

for lang in e d; do
  if [ "$lang" = d ]; then title="Gepackt"; else title="Compressed"; fi
  home="$work/home-$lang"
  mkdir -p "$home"
  firststart "$work/FIX.ZER" "/DUNRIK/FILES" "$lang" "$(notice "$lang")" "$home"
  ontoboard "/DUNRIK/FILES"
  tm send-keys -t demo Enter
  waitfor "pack.zip"
  tm send-keys -t demo Home
  sleep 0.5
  list=$(pane)
  tm send-keys -t demo Enter
  waitfor "second.txt"
  waitfor "$title"
  tm send-keys -t demo Escape
  gone "second.txt"
  sleep 0.5
  pane | grep -qF "$title" && fail "$lang: the viewer's title row is left"
  pane | grep -qF "first.txt" && fail "$lang: an entry line of the viewer is left"
  # (The message's line loses its unread mark; the rest is as before.)
  for r in 4 $(seq 6 22); do
    [ "$(row "$r")" = "$(sed -n "${r}p" <<<"$list")" ] || fail "$lang: row $r of the message list not drawn again"
  done
  tm send-keys -t demo Escape
  sleep 0.3
  quitprogram
done
echo "archive viewer: the message list whole again after leaving it, in English and German: all checks passed"
