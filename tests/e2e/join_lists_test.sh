#!/usr/bin/env bash
# Joining boards on a real terminal (tmux, 80x25, English):
# - V on the extended board list opens the join dialog; the messages of the board
#   move into the board entered, and the board list shows them there;
# - Ctrl-V on the extended user list joins one user's mail into another user's.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram joinlists

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for n, (emp, bet) in enumerate([("/E2E/OLD", "Old one"), ("/E2E/OLD", "Old two"), ("/E2E/NEW", "New one")], 1):
    msg(emp, "maja@example.org", bet, f"2026120510{n:02d}00", f"m{n}@example.org", f"Text of {bet}\r\n")
write()
PY

firststart "$work/FIX.ZER" "/E2E/OLD"
waitfor "/E2E/NEW"

# Join /E2E/OLD into /E2E/NEW in the extended board list (S): the dialog,
# the target typed in.
tm send-keys -t demo s
sleep 0.5
ontoboard "/E2E/OLD"
tm send-keys -t demo v
waitfor "Join boards"
pane | grep -qF "old board" || fail "the dialog does not show the old board"
tm send-keys -t demo -l "/E2E/NEW"
tm send-keys -t demo Enter
tm send-keys -t demo Enter
gone "Join boards"
ontoboard "/E2E/NEW"
tm send-keys -t demo Enter
waitfor "New one"
waitfor "Old one"
waitfor "Old two"
tm send-keys -t demo Escape
gone "Old two"

quitprogram
