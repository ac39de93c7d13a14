#!/usr/bin/env bash
# Terminal mode on a real terminal: tmux at 80x25 runs the terminal-mode
# demo, whose host sends colours and cursor moves beside sequences a real
# terminal would obey (window title, full reset, alternate screen). The
# text must stand where the cursor moves put it, below the status line;
# the sequences must not reach tmux (the pane keeps its title); keys go to
# the host, whose answers are shown; Alt-X ends terminal mode.
set -euo pipefail

. "$(dirname "$0")/../e2e/tmux_demo.sh"
tmuxdemo termmode
res="$DUNRIK_BINARY_DIR/TAMRIX-E.RES"

tm select-pane -t demo -T "original title"

tm respawn-pane -k -t demo "cd $work && env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $demo $res; echo EXIT=\$?; sleep 600"
waitfor "ready>"

screen=$(tm capture-pane -p -t demo)
row() { sed -n "${1}p" <<<"$screen"; }
row 1 | grep -qF "Tamrix-Telnet" || { echo "no status line"; echo "$screen"; exit 1; }
# Row 5, column 10 of the area is row 6 of the screen.
[ "$(row 6 | cut -c10-14)" = "HELLO" ] || { echo "HELLO not at 10, 6"; echo "$screen"; exit 1; }
[ "$(row 9 | cut -c1-20)" = "plain reverse text" ] || { echo "row 9 wrong"; echo "$screen"; exit 1; }
# The colours came through as cell attributes.
tm capture-pane -p -e -t demo | sed -n 6p | grep -q $'\e\\[[0-9;]*m *HELLO\|\e\[[0-9;]*mHELLO' \
  || { echo "HELLO without attributes"; exit 1; }
title=$(tm display-message -p -t demo '#{pane_title}')
[ "$title" != "PWNED" ] || { echo "the host set the terminal's title"; exit 1; }

# A key to the host, its answer on the screen.
tm send-keys -t demo x
waitfor "got: x"

tm send-keys -t demo M-x
waitfor "EXIT=0"
echo "terminal mode demo: all checks passed"
