#!/usr/bin/env bash
# The subscription dialog of an NNTP server on a real terminal (tmux,
# 80x25), in English and German: Netcall, Maps, Subscribe, a group of the
# stored group list, yes: the dialog's label, its number with the pick
# arrow, stand inside the dialog's frame, and the number is stored with
# the group.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/journey_news_lib.sh"
tmuxprogram groupsubscribe

# subscribe LANG SUBSCRIBE ASK LABEL: the run in the language LANG (e, d);
# SUBSCRIBE the entry of the Maps menu, ASK a word of the question before
# the dialog, LABEL the number field's label.
subscribe() {
  local lang=$1 entry=$2 ask=$3 label=$4 row
  home="$work/home-$lang"
  firstservertypestart RFC/Client Box user@example.org "$lang"
  servertype Box 50
  printf 'local.other\r\nlocal.talk\r\n' > "$home/BOX.BL"
  runprogram "$home" "$DUNRIK_BIN"
  waitfor "$(notice "$lang")"
  tm send-keys -t demo Enter
  gone "$(notice "$lang")"
  tm send-keys -t demo F10 t
  waitfor "Maps"
  tm send-keys -t demo m
  waitfor "$entry"
  tm send-keys -t demo "${entry:0:1}"
  waitfor "local.talk"
  tm send-keys -t demo Down Enter
  waitfor "$ask"
  tm send-keys -t demo Enter
  waitfor "$label"
  row=$(pane | grep -F -- "$label")
  # Frame, label, number, pick arrow, frame.
  [[ "$row" =~ [│║]\ +"$label"\ +10\ *↓\ *[│║] ]] || fail "the field runs over the frame: $row"
  tm send-keys -t demo Down C-y
  tm send-keys -t demo -l 50
  tm send-keys -t demo Enter
  gone "$label"
  [ "$(cat "$home/BOX.RC")" = $'local.talk -50\r' ] || fail "subscription file: $(cat -A "$home/BOX.RC")"
  tm send-keys -t demo Escape
  gone "local.other"
  quitprogram
}
subscribe e Subscribe "Subscribe to 1 board" "Articles at first"
subscribe d Bestellen "bei Box bestellen" "Artikel beim ersten Mal"
echo "group subscription dialog: English and German inside the frame: all checks passed"
