#!/usr/bin/env bash
# W and D in the reader on a real terminal (tmux, 80x25), in English and
# German: W with a bare file name writes the text into the extract
# directory and a box names the file as it lies on disk; D with a print
# command that fails (a stand-in "lpr" on the PATH that ends with an error)
# says that printing failed, and after its box the reader is still there.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram readerwriteprint

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("/DUNRIK/TALK", "maja@example.org", "Greeting", "20261205120000", "g1@example.org",
    "Good morning from the reader test.\r\n")
write()
PY

mkdir -p "$work/bin"
printf '#!/bin/sh\ncat >/dev/null\necho "no default destination" >&2\nexit 1\n' > "$work/bin/lpr"
chmod 755 "$work/bin/lpr"
tm set-environment -g PATH "$work/bin:$PATH"

for lang in e d; do
  if [ "$lang" = d ]; then
    w_write="In Datei schreiben"; w_written="Der Text steht in"; w_failed="Drucken fehlgeschlagen"
  else
    w_write="Write to file"; w_written="The text is in"; w_failed="Printing failed"
  fi
  firststart "$work/FIX.ZER" "/DUNRIK/TALK" "$lang" "$(notice "$lang")" "$work/home-$lang"
  intoboard "/DUNRIK/TALK" "Greeting"
  tm send-keys -t demo Enter
  waitfor "Good morning from the reader test."

  # W: the file in the extract directory, named on screen.
  tm send-keys -t demo W
  waitfor "$w_write"
  tm send-keys -t demo -l "OUT.TXT"
  tm send-keys -t demo Enter
  waitfor "$w_written"
  out=$(find "$home" -iname OUT.TXT | head -1)
  [ -n "$out" ] || fail "$lang: W wrote no file"
  grep -qF "Good morning from the reader test." "$out" || fail "$lang: the file lacks the text"
  pane | grep -F "$w_written" | grep -qF "$out" || fail "$lang: the box does not name $out"
  gone "$w_written"

  # D: the print command fails, and a box says so.
  tm send-keys -t demo D
  waitfor "$w_failed"
  pane | grep -F "$w_failed" | grep -qF "lpr" || fail "$lang: the box does not name the print command"
  tm send-keys -t demo Enter
  gone "$w_failed"
  waitfor "Good morning from the reader test."
  tm send-keys -t demo Escape
  waitfor "Greeting"
  tm send-keys -t demo Escape
  sleep 0.3
  quitprogram
done
echo "reader W and D: the written file named, a failed print said, in English and German: all checks passed"
