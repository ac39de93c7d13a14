#!/usr/bin/env bash
# The board forms on a real terminal (tmux, UTF-8, 80x25, English): in the
# extended board list Ins opens the new-board form; "/test/neu" typed and
# accepted shows as a new line of the list. E edits it (a new comment
# shows beside it); renaming a board with messages gives them the new
# name, and the board opens with its messages under that name.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram boardforms

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for n in range(1, 4):
    msg("/DUNRIK/TALK", f"user{n}@example.org", f"Talk {n:02d}", f"2026120{n}120000", f"t{n}@example.org")
write()
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"

# The extended list, then Ins: the form of a new board, on its server.
tm send-keys -t demo s
sleep 0.3
tm send-keys -t demo IC
waitfor "New board"
# Down to the name, the name, Ctrl-Enter accepts the form.
tm send-keys -t demo Down
tm send-keys -t demo -l "/test/neu"
tm send-keys -t demo C-j
gone "New board"
waitfor "/test/neu"

# E edits the board under the cursor (the new one): a comment.
tm send-keys -t demo e
waitfor "Edit board"
tm send-keys -t demo Down Down C-y
tm send-keys -t demo -l "Neues Brett"
tm send-keys -t demo C-j
gone "Edit board"
waitfor "Neues Brett"

# Rename /DUNRIK/TALK, which has messages: yes to renaming them.
tm send-keys -t demo Home
sleep 0.3
waitfor "/DUNRIK/TALK"
row=$(pane | grep -nF -- "/DUNRIK/TALK" | head -1 | cut -d: -f1)
[ -n "$row" ] || fail "TALK not in the list"
# Home put the cursor on the first line (row 4).
for i in $(seq $((row - 4))); do tm send-keys -t demo Down; done
tm send-keys -t demo e
waitfor "Edit board"
tm send-keys -t demo Down C-y
tm send-keys -t demo -l "/dunrik/plauder"
tm send-keys -t demo C-j
waitfor "new name as recipient"
tm send-keys -t demo y
gone "Edit board"
waitfor "/dunrik/plauder"
pane | grep -qF "/DUNRIK/TALK" && fail "the old name is still shown"
# The board opens with its messages.
tm send-keys -t demo Enter
waitfor "Talk 01"
tm send-keys -t demo Escape
gone "Talk 01"

quitprogram
echo "board forms: new board, edit, rename with its messages: all checks passed"
