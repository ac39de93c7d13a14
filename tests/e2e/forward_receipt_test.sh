#!/usr/bin/env bash
# Message, Forward, Return receipt from the board list on a real terminal
# (tmux, 80x25, English and German): no message stands under the bar there,
# so the program says the entry works in the message lists only, reads no
# message and brings the board list back whole after the box.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram forwardreceipt

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("/DUNRIK/TALK", "maja@example.org", "Greeting", "20261205120000", "g1@example.org")
write()
PY

# LANG, menu hot keys (Message, Forward, Return receipt), the box's text.
while read -r lang keys text; do
  rm -rf "$work/home"
  firststart "$work/FIX.ZER" "/DUNRIK/TALK" "$lang" "$(notice "$lang")"
  before=$(pane | sed 1d)
  tm send-keys -t demo F10
  for k in $(echo "$keys" | grep -o .); do tm send-keys -t demo "$k"; sleep 0.2; done
  waitfor "$text"
  tm send-keys -t demo Escape
  gone "$text"
  # The menus close or come back; Esc until the board list shows alone.
  for i in $(seq 10); do
    [ "$(pane | sed 1d)" = "$before" ] && break
    tm send-keys -t demo Escape
    sleep 0.3
  done
  [ "$(pane | sed 1d)" = "$before" ] || fail "$lang: the board list is not restored after the box"
  grep -q "interner Fehler" "$work/debug.txt" 2>/dev/null && fail "$lang: the message base was read at its end"
  pane | grep -q "interner Fehler" && fail "$lang: a database error on the screen"
  quitprogram
  tm respawn-pane -k -t demo "sleep 600"
done <<'EOF'
e mfr This works in the message lists only.
d nwb Das geht nur in den Nachrichtenlisten.
EOF
echo "forward return receipt from the board list: all checks passed"
