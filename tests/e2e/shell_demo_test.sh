#!/usr/bin/env bash
# The program runner on a real terminal: tmux at 80x25 shows the program's
# screen; a program started from it writes to the terminal the program left,
# the key prompt follows it, and after the key the screen is back exactly as
# it was. The program's exit code reaches the caller.
set -euo pipefail

. "$(dirname "$0")/../e2e/tmux_demo.sh"
tmuxdemo shell
res="$DUNRIK_BINARY_DIR/TAMRIX-D.RES"


cd "$work"
tm respawn-pane -k -t demo -c "$work" "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 DEBUG='*$work/DEBUGLOG.TXT' $demo $res 'echo Ausgabe des Programms; exit 7'; echo EXIT=\$?; sleep 600"
waitfor "Hauptbild Zeile 25"
before=$(tm capture-pane -p -e -t demo)

tm send-keys -t demo r
waitfor "Ausgabe des Programms"
waitfor "weiter mit einer Taste"
tm capture-pane -p -t demo | grep -qF "Hauptbild" && { echo "screen not cleared for the program"; tm capture-pane -p -t demo; exit 1; }
tm send-keys -t demo x
waitfor "Hauptbild Zeile 25"
sleep 0.3
after=$(tm capture-pane -p -e -t demo)
[ "$before" = "$after" ] || { echo "screen differs after the program"; diff <(echo "$before") <(echo "$after"); exit 1; }

tm send-keys -t demo Escape
waitfor "EXIT=0"
tm capture-pane -p -t demo | grep -qF "exit code: 7" || { tm capture-pane -p -t demo; exit 1; }
echo "shell demo: all checks passed"
