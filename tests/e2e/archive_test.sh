#!/usr/bin/env bash
# Archiving on a real terminal (tmux, UTF-8, 80x25, English): in the
# messages of a board Message > Forward > Archive asks "Into which archive board?" over the board
# list; Enter on another board stores a copy there. Back in the board list
# that board opens with the archived message beside its own.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram archive

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for n, (emp, bet) in enumerate([("/DUNRIK/TALK", "Keep this one"), ("/ARCHIV/KEEP", "Older things")], 1):
    msg(emp, f"user{n}@example.org", bet, f"2026120{n}120000", f"a{n}@example.org")
write()
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"
ontoboard "/DUNRIK/TALK"
tm send-keys -t demo Enter
waitfor "Keep this one"
tm send-keys -t demo Home
sleep 0.2

# Message > Forward > Archive: the board list asks for the archive board.
tm send-keys -t demo F10 m
sleep 0.3
tm send-keys -t demo f
sleep 0.3
tm send-keys -t demo a
waitfor "Into which archive board?"
# The pick list's first line is the archive board.
tm send-keys -t demo Home
sleep 0.3
tm send-keys -t demo Enter
gone "Into which archive board?"
waitfor "Keep this one"

# Back to the board list: the archive board holds both messages.
tm send-keys -t demo Escape
waitfor "/ARCHIV/KEEP"
ontoboard "/ARCHIV/KEEP"
tm send-keys -t demo Enter
waitfor "Older things"
waitfor "Keep this one"
tm send-keys -t demo Escape
gone "Older things"
waitfor "/DUNRIK/TALK"
sleep 0.5

quitprogram
echo "archive: a message archived into another board shows there: all checks passed"
