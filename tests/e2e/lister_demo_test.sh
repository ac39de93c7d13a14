#!/usr/bin/env bash
# The viewer on a real terminal: tmux at 80x25 shows a text of 10,000
# lines; End jumps to its last page, Home back, a search finds a word far
# down and brings its line onto the page; F1 opens the help box over it,
# Ctrl+D prints the help page to a file, and Esc ends help and viewer.
set -euo pipefail

. "$(dirname "$0")/../e2e/tmux_demo.sh"
tmuxdemo lister
res="$DUNRIK_BINARY_DIR/TAMRIX-D.RES"


row() { tm capture-pane -p -t demo | sed -n "${1}p"; }

tm respawn-pane -k -t demo "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $demo $res $work/druck; echo EXIT=\$?; sleep 600"
waitfor "Zeile 24 der Probe"
row 1 | grep -qE '^ +1 +10000 .*demo\.txt$' || { echo "status line: $(row 1)"; exit 1; }

tm send-keys -t demo End
waitfor "Zeile 10000 der Probe"
row 2 | grep -qF "Zeile 9977 " || { echo "last page starts with: $(row 2)"; exit 1; }
tm send-keys -t demo Home
waitfor " 1 der Probe"

# A search: the prompt in the last row, the hit's line brought onto the page.
tm send-keys -t demo s
waitfor "Suchen:"
tm send-keys -t demo -l zielmarke
tm send-keys -t demo Enter
waitfor "Zeile 7777 mit dem Suchwort Zielmarke"
row 2 | grep -qF "Zeile 7777 " || { echo "hit line not at the top: $(row 2)"; exit 1; }
row 1 | grep -qE '^ +7777 +10000' || { echo "status line: $(row 1)"; exit 1; }

# Help over the viewer: its page printed to a file, then the viewer again.
tm send-keys -t demo F1
waitfor "Hilfe: Arbeiten mit dem Programm"
tm send-keys -t demo C-d
for i in $(seq 50); do [ -s "$work/druck1" ] && break; sleep 0.1; done
grep -qF "Arbeiten mit dem Programm" "$work/druck1" || { echo "printed page:"; cat "$work/druck1"; exit 1; }
grep -q "^-\{52\}" "$work/druck1" || { echo "no rule under the title"; cat "$work/druck1"; exit 1; }
tm send-keys -t demo Escape
for i in $(seq 50); do tm capture-pane -p -t demo | grep -qF "Hilfe: " || break; sleep 0.1; done
row 2 | grep -qF "Zeile 7777 " || { echo "viewer not back: $(row 2)"; exit 1; }

tm send-keys -t demo Escape
waitfor "EXIT=0"
tm capture-pane -p -t demo | grep -qF "search was: zielmarke" || { tm capture-pane -p -t demo; exit 1; }
echo "lister demo: all checks passed"
