#!/usr/bin/env bash
# The boxes on a real terminal: tmux runs the boxes demo at 80x25; the
# yes/no question shows its buttons and takes a hot key, the file selector
# lists a directory in its grid and returns the file chosen with the cursor
# keys, the timed error box counts down and closes by itself with its line
# in ERRORS.LOG (mode 0600), the mini menu takes a hot key, and the program
# ends normally with the terminal restored.
set -euo pipefail

. "$(dirname "$0")/../e2e/tmux_demo.sh"
tmuxdemo boxes

for n in alpha beta gamma delta epsilon; do echo "$n" > "$work/$n.txt"; done
mkdir "$work/sub"

tm respawn-pane -k -t demo "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $demo $DUNRIK_BINARY_DIR/TAMRIX-E.RES $work; echo EXIT=\$?; sleep 600"
waitfor "Delete the old buffers?"
waitfor "►Yes◄"
tm send-keys -t demo n
waitfor "question: no"

# The grid: files in name order, then the directory and the parent.
waitfor "alpha.txt"
tm capture-pane -p -t demo > "$work/pane.txt"
python3 - "$work/pane.txt" <<'PY'
import sys
rows = open(sys.argv[1], encoding="utf-8").read().split("\n")
top = next(i for i, r in enumerate(rows) if "alpha.txt" in r)
cells = lambda r: [rows[r][2 + k * 19:2 + k * 19 + 18].strip() for k in range(4)]
want = [["alpha.txt", "beta.txt", "delta.txt", "epsilon.txt"], ["gamma.txt", "sub/", "../", ""]]
got = [cells(top), cells(top + 1)]
if got != want:
    print("grid:", got); print("\n".join(rows)); sys.exit(1)
if "┌" not in rows[top - 1] or "┤" not in "".join(rows):
    print("frame or information line missing"); print("\n".join(rows)); sys.exit(1)
PY
tm send-keys -t demo Right Down Left d Enter
waitfor "chosen: $work/delta.txt"

waitfor "The line is busy"
waitfor "00:0"
waitfor "timed error closed"
grep -q "The line is busy" "$work/ERRORS.LOG"
[ "$(stat -c %a "$work/ERRORS.LOG")" = 600 ] || { echo "ERRORS.LOG mode $(stat -c %a "$work/ERRORS.LOG")"; exit 1; }

waitfor " Mode "
tm send-keys -t demo u
waitfor "menu: 2"
tm send-keys -t demo x
waitfor "EXIT=0"
waitfor "boxes_demo: normal end"
echo "boxes demo: all checks passed"
