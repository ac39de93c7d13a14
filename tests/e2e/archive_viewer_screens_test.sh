#!/usr/bin/env bash
# The archive viewer's screens with the default unpacker settings (tmux,
# 80x25), in English and German. A message whose body is a zip archive:
# row 2 names the viewer's own keys (X unpacks; no "Info" that does
# nothing) and keeps them through a change of the terminal's size and
# Ctrl-L, and at 100 columns an entry does not show its name twice; Enter shows an entry and X unpacks one although the default ZIP
# unpacker, pkunzip, is not installed (unzip stands in); the unpack dialog
# offers the directory as this system writes it. A multipart message: Esc
# from the viewer of its zip part brings the part list back over the
# message list, with nothing of the viewer left.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
command -v zip >/dev/null && command -v unzip >/dev/null || { echo "zip/unzip missing: skipped"; exit 0; }
command -v pkunzip >/dev/null && { echo "pkunzip installed: the default needs no stand-in, skipped"; exit 0; }
tmuxprogram archiveviewerscreens
row() { pane | sed -n "$1p"; }

mkdir -p "$work/src"
printf 'first entry text\n' > "$work/src/first.txt"
printf 'second entry text\n' > "$work/src/second.txt"
(cd "$work/src" && zip -X -q ../pack.zip first.txt second.txt)
zbuffer "$work/FIX.ZER" "$work/pack.zip" <<'PY'
from zbuffer import msg, write
import sys, base64
data = open(sys.argv[2], "rb").read()
b64 = base64.encodebytes(data).replace(b"\n", b"\r\n")
body = (b"This is a multi-part message in MIME format.\r\n"
        b"--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe pack is attached.\r\n"
        b"--b1\r\nContent-Type: application/zip\r\nContent-Transfer-Encoding: base64\r\n"
        b"Content-Disposition: attachment; filename=\"pack.zip\"\r\n\r\n" + b64 + b"--b1--\r\n")
msg("/DUNRIK/FILES", "maja@example.org", "pack.zip", "20261205120000", "z1@example.org", data,
    ["TYP: BIN", "FILE: pack.zip"])
msg("/DUNRIK/FILES", "maja@example.org", "Parts", "20261205130000", "m1@example.org", body,
    ["TYP: MIME", "MIME-Version: 1.0", "U-Content-Type: multipart/mixed; boundary=\"b1\""])
write()
PY

for lang in e d; do
  if [ "$lang" = d ]; then xkey="X-Entpacken"; title="Gepackt"; else xkey="X-Unpack"; title="Compressed"; fi
  home="$work/home-$lang"
  mkdir -p "$home"
  firststart "$work/FIX.ZER" "/DUNRIK/FILES" "$lang" "$(notice "$lang")" "$home"
  ontoboard "/DUNRIK/FILES"
  tm send-keys -t demo Enter
  waitfor "pack.zip"
  tm send-keys -t demo Home
  sleep 0.5
  list=$(pane)

  # The viewer: its keys in row 2, also after a resize and Ctrl-L.
  tm send-keys -t demo Enter
  waitfor "second.txt"
  keys=$(row 2)
  grep -qF "$xkey" <<<"$keys" || fail "$lang: row 2 does not name X: $keys"
  grep -qF "Info" <<<"$keys" && fail "$lang: row 2 names Info: $keys"
  tm resize-window -t demo -x 100 -y 30
  sleep 1.5
  waitfor "second.txt"
  # The viewer's keys, not the message list's (whose line names Info).
  viewerkeys() { row 2 | grep -qF "$xkey" && ! row 2 | grep -qF "Info"; }
  viewerkeys || fail "$lang: row 2 after the resize: $(row 2)"
  # The entry's name behind its 80 columns stays hidden.
  [ "$(pane | grep -c "first.txt")" = 1 ] || fail "$lang: an entry shows its name twice at 100 columns"
  tm send-keys -t demo C-l
  sleep 1
  viewerkeys || fail "$lang: row 2 after Ctrl-L: $(row 2)"
  tm resize-window -t demo -x 80 -y 25
  sleep 1.5
  waitfor "second.txt"
  [ "$(row 2)" = "$keys" ] || fail "$lang: row 2 back at 80x25: $(row 2)"

  # Enter shows the first entry, through unzip.
  tm send-keys -t demo Enter
  waitfor "first entry text"
  tm send-keys -t demo Escape
  gone "first entry text"
  waitfor "second.txt"
  # X on the second entry: the directory offered with "/" only.
  tm send-keys -t demo X
  waitfor "$home/FILES/"
  pane | grep -F "$home/FILES" | grep -qF '\' && fail "$lang: the unpack dialog offers a backslash"
  tm send-keys -t demo Enter
  for i in $(seq 50); do [ -s "$home/FILES/second.txt" ] && break; sleep 0.1; done
  [ "$(cat "$home/FILES/second.txt" 2>/dev/null)" = "second entry text" ] || fail "$lang: X unpacked nothing: $(ls "$home/FILES")"
  tm send-keys -t demo Escape
  gone "$title"
  sleep 0.5

  # The multipart message: its zip part in the viewer, Esc, the part list
  # over the message list alone.
  tm send-keys -t demo End
  sleep 0.3
  tm send-keys -t demo Enter
  waitfor "pack.zip │"
  parts=$(pane)
  tm send-keys -t demo Down Enter
  waitfor "second.txt"
  tm send-keys -t demo Escape
  gone "second.txt"
  waitfor "pack.zip │"
  sleep 0.5
  pane | grep -qF "$title" && fail "$lang: the viewer's title row is left under the part list"
  for r in $(seq 4 22); do
    [ "$(row "$r")" = "$(sed -n "${r}p" <<<"$parts")" ] || fail "$lang: row $r differs from the part list over the message list"
  done
  tm send-keys -t demo Escape
  gone "pack.zip │"
  tm send-keys -t demo Escape
  sleep 0.3
  quitprogram
done
echo "archive viewer: its keys in row 2 through resizes, unzip for the default unpacker, the part list back whole, in English and German: all checks passed"
