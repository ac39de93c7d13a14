#!/usr/bin/env bash
# The read mode of the board list on a real terminal (tmux, 80x25,
# English): Alt-L opens the read-mode list, "since a date" asks for the
# date; afterwards row 2 shows the indicator with that date and the board
# list holds only the boards with messages received since then.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram browsersmall

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("/OLD/BOARD", "a@example.org", "Old one", "20261101120000", "o1@example.org")
msg("/OLD/BOARD", "a@example.org", "Old two", "20261102120000", "o2@example.org")
msg("/NEW/BOARD", "b@example.org", "New one", "20261209120000", "n1@example.org")
write()
PY

firststart "$work/FIX.ZER" "/OLD/BOARD"
waitfor "/NEW/BOARD"

# The import received every message today: since tomorrow no board has
# messages, since today both have.
readsince() {
  tm send-keys -t demo M-l
  waitfor "Since a date"
  tm send-keys -t demo d
  waitfor "Messages since"
  tm send-keys -t demo C-y
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Enter C-y
  tm send-keys -t demo -l "00:00"
  tm send-keys -t demo C-j
  gone "Messages since"
  for i in $(seq 50); do pane | sed -n 2p | grep -qF "since $1" && break; sleep 0.1; done
  pane | sed -n 2p | grep -qF "since $1  " || fail "row 2 does not show the read mode since $1"
}
readsince "$(date -d tomorrow +%d.%m.%y)"
gone "/NEW/BOARD"
gone "/OLD/BOARD"
readsince "$(date +%d.%m.%y)"
waitfor "/NEW/BOARD"
waitfor "/OLD/BOARD"

quitprogram
echo "browser small commands: read mode since a date: all checks passed"
