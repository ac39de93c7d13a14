#!/usr/bin/env bash
# The file-request dialog gives back what its lists covered (tmux, 80x25),
# in English and German: Fido, Request, Request; F2 on the files field
# opens the node's file list over the dialog and the screen; Esc and Enter
# there bring the dialog back whole (frame, System/Phone/Flags/Status),
# and Esc out of the dialog the board list (after a file was taken, once
# its question on the changes is answered yes). The same after the node
# pick (F2 on the node field), whose choice opens the file list at once.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram filerequestscreen

# whole LANG: the request dialog is shown whole: its frame's corners, the
# node's four labels and its data, and none of the file list's lines.
whole() {
  local scr labels
  sleep 0.5
  scr=$(pane)
  if [ "$1" = d ]; then labels="System Telefon Flags Status"; else labels="System Phone Flags Status"; fi
  for l in $labels "Binkd Test" "7-095-2"; do
    grep -qF -- "$l" <<<"$scr" || fail "$1: the dialog lost \"$l\""
  done
  grep -q "┌.*┐" <<<"$scr" && grep -q "└.*┘" <<<"$scr" || fail "$1: the dialog's frame is gone"
  grep -qF "GAMMA.ZIP" <<<"$scr" && fail "$1: the file list is still shown"
  return 0
}

for lang in e d; do
  home="$work/home-$lang"
  mkdir -p "$home/FIDO"
  firstservertypestart Fido 2:5020/999 "Max Muster" "$lang"
  fidonodelist "$home"
  printf '# lists\r\n\r\n2:5020/999=NODE999.FL\r\n' > "$home/FIDO/FILELIST.CFG"
  printf 'ALPHA.ZIP   the first file\r\nBETA.ZIP    the second file\r\nGAMMA.ZIP   the third file\r\n' > "$home/FIDO/NODE999.FL"
  nodeliststart "$home" "$DUNRIK_BIN" "$lang"
  base=$(pane | sed -n '4,22p')

  if [ "$lang" = d ]; then title=Filerequest; files=Dateien; else title="File request"; files=Files; fi
  tm send-keys -t demo F10 f
  sleep 0.3
  tm send-keys -t demo r
  sleep 0.3
  tm send-keys -t demo r
  waitfor "$title"
  tm send-keys -t demo Enter
  waitfor "$files"
  whole "$lang"
  # F2, Esc in the list; F2, Enter in the list (takes the line).
  tm send-keys -t demo F2
  waitfor "GAMMA.ZIP"
  tm send-keys -t demo Escape
  whole "$lang"
  tm send-keys -t demo F2
  waitfor "GAMMA.ZIP"
  tm send-keys -t demo Enter
  waitfor "ALPHA.ZIP"
  whole "$lang"
  # Esc out of the dialog (changed: it asks first): the board list as it was.
  discardform "$lang"
  gone "$files"
  sleep 0.5
  [ "$(pane | sed -n '4,22p')" = "$base" ] || fail "$lang: the board list is not back after the dialog"

  # The node pick: its choice opens the file list; Esc there, then out.
  tm send-keys -t demo F10 f
  sleep 0.3
  tm send-keys -t demo r
  sleep 0.3
  tm send-keys -t demo r
  waitfor "$title"
  tm send-keys -t demo F2
  waitfor "Binkd Test, Loopback"
  tm send-keys -t demo Enter
  waitfor "GAMMA.ZIP"
  tm send-keys -t demo Escape
  whole "$lang"
  # Nothing taken from the list: the form is as it came, Esc leaves at once.
  tm send-keys -t demo Escape
  gone "$files"
  sleep 0.5
  [ "$(pane | sed -n '4,22p')" = "$base" ] || fail "$lang: the board list is not back after the node pick"
  quitprogram
done
echo "file-request screens: dialog whole after its lists, board list back, in English and German: all checks passed"
