#!/usr/bin/env bash
# Joining boards and users on a real terminal (tmux, 80x25), in English and
# in German:
# - V on the extended board list opens the join dialog; F1 on each of its
#   fields shows that field's help page; the messages of the board move
#   into the board entered, and the board list shows them there;
# - Ctrl-V on the extended user list opens the user join dialog, whose
#   field has its help page too.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram joinlists

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for n, (emp, bet) in enumerate([("/E2E/OLD", "Old one"), ("/E2E/OLD", "Old two"), ("/E2E/NEW", "New one")], 1):
    msg(emp, "maja@example.org", bet, f"2026120510{n:02d}00", f"m{n}@example.org", f"Text of {bet}\r\n")
msg("user@example.org", "maja@example.org", "Private from maja", "20261205110000", "p1@example.org", "Hi.\r\n")
msg("user@example.org", "ole@example.org", "Private from ole", "20261205110100", "p2@example.org", "Ho.\r\n")
write()
PY

# fieldhelp TITLE: F1 shows the help page TITLE (not the page for a
# missing one); Esc closes it.
fieldhelp() {
  tm send-keys -t demo F1
  waitfor "$1"
  pane | grep -qF "$w_nohelp" && fail "no help page: $1"
  tm send-keys -t demo Escape
  gone "$1"
}

for lang in e d; do
  if [ "$lang" = d ]; then
    w_join="Bretter verknüpfen"; w_old="altes Brett"; w_nohelp="Keine Hilfe"
    w_helpboard="Bretter verknüpfen: neues Brett"; w_helprcpt="Bretter verknüpfen: Empfänger ändern"
    w_joinusers="User verknüpfen"; w_helpuser="User verknüpfen: neuer User"
  else
    w_join="Join boards"; w_old="old board"; w_nohelp="No help"
    w_helpboard="Join boards: new board"; w_helprcpt="Join boards: change recipient"
    w_joinusers="Join users"; w_helpuser="Join users: new user"
  fi
  firststart "$work/FIX.ZER" "/E2E/OLD" "$lang" "$(notice "$lang")" "$work/home-$lang"
  waitfor "/E2E/NEW"

  # Join /E2E/OLD into /E2E/NEW in the extended board list (S): the
  # dialog, the help of both fields, the target typed in.
  tm send-keys -t demo s
  sleep 0.5
  ontoboard "/E2E/OLD"
  tm send-keys -t demo v
  waitfor "$w_join"
  pane | grep -qF "$w_old" || fail "the dialog does not show the old board"
  fieldhelp "$w_helpboard"
  tm send-keys -t demo -l "/E2E/NEW"
  tm send-keys -t demo Tab
  sleep 0.3
  fieldhelp "$w_helprcpt"
  tm send-keys -t demo Enter
  gone "$w_join"
  ontoboard "/E2E/NEW"
  tm send-keys -t demo Enter
  waitfor "New one"
  waitfor "Old one"
  waitfor "Old two"
  tm send-keys -t demo Escape
  gone "Old two"
  tm send-keys -t demo s
  sleep 0.5

  # Join maja's entry into ole's in the extended user list (the private
  # mail of a client server is in its board, so nothing moves).
  tm send-keys -t demo Tab
  waitfor "ole@example.org"
  tm send-keys -t demo s
  sleep 0.5
  ontoboard "maja@example.org"
  tm send-keys -t demo C-v
  waitfor "$w_joinusers"
  fieldhelp "$w_helpuser"
  tm send-keys -t demo -l "ole@example.org"
  tm send-keys -t demo Enter
  gone "$w_joinusers"
  tm send-keys -t demo s
  sleep 0.3
  tm send-keys -t demo Tab
  waitfor "/E2E/NEW"
  quitprogram
done
echo "joining boards and users, with the help of every field, in English and German: all checks passed"
