#!/usr/bin/env bash
# The read mode of the board list on a real terminal (tmux, 80x25,
# English and German): Alt-L opens the read-mode list, "since a date" asks
# for the date; afterwards row 2 shows the indicator with that date (and a
# time of day) whole and the board list holds only the boards with
# messages received since then.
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
# readsince DATE [TIME ENTRY TITLE SINCE]: Alt-L, the entry ENTRY (default
# "Since a date"; its hot key d), DATE and TIME (default 00:00) in the
# dialog TITLE (default "Messages since"). Row 2 then shows SINCE (default
# "since") and the date, with a time other than 00:00 also ", " and the
# time, whole and before "Tab /".
readsince() {
  local date=$1 time=${2:-00:00} entry=${3:-Since a date} title=${4:-Messages since} since=${5:-since}
  local shown="$since $date" row i
  [ "$time" = 00:00 ] || shown="$shown, $time"
  tm send-keys -t demo M-l
  waitfor "$entry"
  tm send-keys -t demo d
  waitfor "$title"
  tm send-keys -t demo C-y
  tm send-keys -t demo -l "$date"
  tm send-keys -t demo Enter C-y
  tm send-keys -t demo -l "$time"
  tm send-keys -t demo C-j
  gone "$title"
  for i in $(seq 50); do
    row=$(pane | sed -n 2p)
    [[ "$row" == *"$shown "*"Tab / "* ]] && return 0
    sleep 0.1
  done
  fail "row 2 does not show the read mode \"$shown\" whole before Tab: $row"
}
readsince "$(date -d tomorrow +%d.%m.%y)"
gone "/NEW/BOARD"
gone "/OLD/BOARD"
readsince "$(date +%d.%m.%y)"
waitfor "/NEW/BOARD"
waitfor "/OLD/BOARD"
# A time of day makes the text longer: at 80 columns it still stands whole.
readsince "$(date +%d.%m.%y)" 15:30
quitprogram

# The same in German.
firststart "$work/FIX.ZER" "/OLD/BOARD" d Testversion "$work/home-de"
waitfor "/NEW/BOARD"
readsince "$(date +%d.%m.%y)" 15:30 "Seit Datum" "Nachrichten seit" seit
readsince "$(date +%d.%m.%y)" 00:00 "Seit Datum" "Nachrichten seit" seit
quitprogram
echo "browser small commands: read mode since a date: all checks passed"
