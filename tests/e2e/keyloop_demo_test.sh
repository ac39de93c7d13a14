#!/usr/bin/env bash
# The key loop on a real terminal: tmux at 80x25 runs the key-loop demo.
# The clock in the top row ticks, keys come through get(), F1 opens the
# help window over a shadowed window and Esc puts the screen back, and
# waiting for a key sleeps: the demo reports its CPU time for the wait,
# which must stay under 2 % of the time waited. KEYWAIT_SECONDS sets how
# long it waits (3 s here; bench/keywait_cpu.sh waits 10 s).
set -euo pipefail

. "$(dirname "$0")/../e2e/tmux_demo.sh"
tmuxdemo keyloop
secs=${KEYWAIT_SECONDS:-3}


tm respawn-pane -k -t demo "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100 $demo $work/usage; echo EXIT=\$?; sleep 600"
waitfor "ready: F1 help"

# The clock stands at column 71 of the top row and moves on.
clock() { tm capture-pane -p -t demo | sed -n '1p' | cut -c72-79; }
c1=$(clock)
[[ "$c1" =~ ^[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || { echo "no clock at column 71: '$c1'"; exit 1; }
sleep "$secs"
c2=$(clock)
[ "$c1" != "$c2" ] || { echo "the clock stood still at $c1"; exit 1; }

# Keys through get(); F1 runs the help window, Esc puts the screen back,
# and get() returns nothing for either.
tm send-keys -t demo a Up
waitfor "#0#72"
before=$(tm capture-pane -p -t demo | sed -n '2,25p')
tm send-keys -t demo F1
waitfor "help window: Esc closes it"
tm capture-pane -p -t demo | grep -qF " Hilfe " || { echo "help window without its title"; exit 1; }
tm send-keys -t demo Escape
sleep 0.5
after=$(tm capture-pane -p -t demo | sed -n '2,25p')
[ "$before" = "$after" ] || { echo "the screen under the help window was not restored"; echo "$after"; exit 1; }

tm send-keys -t demo q
waitfor "EXIT=0"
read -r cpu wall < "$work/usage"
echo "waited ${wall} s, used ${cpu} s of CPU"
python3 - "$cpu" "$wall" <<'PY'
import sys
cpu, wall = float(sys.argv[1]), float(sys.argv[2])
share = cpu / wall
print(f"CPU share while waiting: {share * 100:.2f} %")
sys.exit(0 if share < 0.02 else 1)
PY
echo "key loop demo: all checks passed"
