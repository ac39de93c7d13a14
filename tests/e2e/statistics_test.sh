#!/usr/bin/env bash
# The statistics on a real terminal (tmux, 80x25, English): Dunrik ›
# Statistics › Boards and › Systems with "post to statistics board"
# switched off show the board and the system statistics in the lister;
# switched on, the report is a new message in the statistics board.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram statistics

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("/STAT/ONE", "a@alpha.example", "One", "20261101120000", "o1@example.org", "x" * 3000)
msg("/STAT/ONE", "b@alpha.example", "Two", "20261102120000", "o2@example.org")
msg("/STAT/TWO", "c@beta.example", "Three", "20261209120000", "n1@example.org")
write()
PY

firststart "$work/FIX.ZER" "/STAT/ONE"

# Board statistics, shown: the fifth field is "post to statistics board".
tm send-keys -t demo F10 d s b
waitfor "Board statistics"
tm send-keys -t demo Down Down Down Down n
tm send-keys -t demo C-j
waitfor "Board statistics of"
pane | grep -E "^ *1  /STAT/ONE +3 +2 " >/dev/null || fail "the board row of /STAT/ONE"
pane | grep -E "^ *2  /STAT/TWO +0 +1 " >/dev/null || fail "the board row of /STAT/TWO"
tm send-keys -t demo Escape
gone "Board statistics of"

# System statistics, shown too: senders counted under their system.
tm send-keys -t demo F10 d s y
waitfor "System statistics"
tm send-keys -t demo Down Down Down Down n
tm send-keys -t demo C-j
waitfor "System statistics of"
pane | grep -E "^ *1  alpha.example +2 +3 " >/dev/null || fail "the system row of alpha.example"
pane | grep -E "^ *2  beta.example +1 +0 " >/dev/null || fail "the system row of beta.example"
tm send-keys -t demo Escape
gone "System statistics of"

# Board statistics posted (the default): the statistics board gets the
# report as a new message, which reads like the report shown above.
tm send-keys -t demo F10 d s b
waitfor "Board statistics"
tm send-keys -t demo C-j
gone "Board statistics"
tm send-keys -t demo Home
waitfor "/»Statistics"
tm send-keys -t demo Enter
waitfor "Board statistics from"
tm send-keys -t demo Enter
waitfor "Board statistics of"
pane | grep -E "^ *1  /STAT/ONE +3 +2 " >/dev/null || fail "the posted report's row of /STAT/ONE"
# The report's own text names the boards and the subject, so each step
# waits for the reader, then the message list, to be gone: a key sent
# before the program has read an Escape would join it as an Alt key.
tm send-keys -t demo Escape
gone "Subject   :"
waitfor "Board statistics from"
tm send-keys -t demo Escape
gone "Board statistics from"
waitfor "/STAT/TWO"

quitprogram
echo "statistics: board and system statistics shown, a report posted and read back: all checks passed"
