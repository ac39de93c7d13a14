#!/usr/bin/env bash
# Texts that stay inside their boxes and say what they mean (tmux, 80x25),
# in English and German: the user list's password dialog keeps its right
# frame beside the method "pmc-1"; the error that the client directory
# must be a plain name keeps its frame; a nodelist file that does not
# exist is named as a missing file, not as a script; the file-request
# dialog puts the files under the node's data above them.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram dialogframes

# inframe TEXT: the row showing TEXT goes on with a blank and a frame
# character right after it (the box's right frame is whole).
inframe() {
  pane | grep -qF -- "$1 │" || fail "$lang: no frame after: $1"
}
# endsframed TEXT: the row showing TEXT ends in a frame (blanks between).
endsframed() {
  local r
  r=$(pane | grep -F -- "$1" | head -1)
  [[ "$r" =~ \ +│\ *$ ]] || fail "$lang: the frame is gone from: $r"
}
# col TEXT: the screen column where TEXT begins in the pane.
col() { pane | grep -F -- "$1" | head -1 | awk -v t="$1" '{ print index($0, t) }'; }

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("user@example.org", "maja@example.org", "Mail", "20261205120000", "p1@example.org")
write()
PY

for lang in e d; do
  if [ "$lang" = d ]; then
    plain="Verzeichnisname sein,"; missing="existiert nicht"
    addlist="Nodeliste hinzufügen"; nlmenu="k"
  else
    plain="one plain directory name,"; missing="does not exist"
    addlist="Add a nodelist"; nlmenu="c"
  fi
  home="$work/client-$lang"
  firststart "$work/FIX.ZER" "F1-H" "$lang" "$(notice "$lang")" "$home"

  # The user list: Password on maja; the method pmc-1 from its list.
  tm send-keys -t demo Tab
  waitfor "maja@example.org"
  tm send-keys -t demo p
  waitfor "QPC"
  tm send-keys -t demo Down F2
  waitfor "pmc-3"
  tm send-keys -t demo Down Down Down Down Enter
  waitfor "pmc-1  "
  endsframed "pmc-1  "
  discardform "$lang"
  gone "pmc-1  "
  tm send-keys -t demo Tab
  sleep 0.5

  # Edit, Servers, Edit, Client: a directory with a separator.
  servertopics
  tm send-keys -t demo c
  sleep 1
  for i in 1 2 3 4 5 6; do tm send-keys -t demo Down; done
  tm send-keys -t demo -l "A/B"
  tm send-keys -t demo Down
  waitfor "$plain"
  inframe "$plain"
  tm send-keys -t demo Enter
  gone "$plain"
  discardform "$lang"
  for i in 1 2 3; do tm send-keys -t demo Escape; sleep 0.5; done

  # Fido, Nodelists, Configuration, New: a file that is not there.
  tm send-keys -t demo F10 f n "$nlmenu"
  sleep 1
  tm send-keys -t demo n
  waitfor "$addlist"
  tm send-keys -t demo -l "$home/NOPE.045"
  tm send-keys -t demo Enter
  waitfor "$missing"
  pane | grep -F "$missing" | grep -qF "NOPE.045" || fail "$lang: the missing file is not named"
  pane | grep -qi "script" && fail "$lang: a missing nodelist reported as a script"
  tm send-keys -t demo Enter
  gone "$missing"
  for i in 1 2 3 4; do tm send-keys -t demo Escape; sleep 0.5; done
  quitprogram

  # The file-request dialog of a Fido point: the files in the column of
  # the node's data.
  home="$work/fido-$lang"
  mkdir -p "$home/FIDO"
  firstservertypestart Fido 2:5020/999 "Max Muster" "$lang"
  fidonodelist "$home"
  nodeliststart "$home" "$DUNRIK_BIN" "$lang"
  tm send-keys -t demo F10 f
  sleep 0.3
  tm send-keys -t demo r
  sleep 0.3
  tm send-keys -t demo r
  sleep 1
  tm send-keys -t demo Enter
  waitfor "Binkd Test"
  tm send-keys -t demo -l "ABC.ZIP"
  waitfor "ABC.ZIP"
  [ "$(col "ABC.ZIP")" = "$(col "Binkd Test")" ] || fail "$lang: the files stand in column $(col "ABC.ZIP"), the node's data in $(col "Binkd Test")"
  discardform "$lang"
  gone "Binkd Test"
  quitprogram
done
echo "dialog frames and texts: password method, client directory error, missing nodelist, file request columns, in English and German: all checks passed"
