#!/usr/bin/env bash
# The real program on a terminal that goes away, and beside a second start:
# a second start on the same program directory is refused while one runs;
# closing the terminal while the F9 shell is open ends the shell and the
# program (through its shutdown: the message base is closed, the lock is
# free again); so does closing it at the main screen.
set -euo pipefail

work=$(mktemp -d)
sock="dunrik-hangup-$$-$RANDOM"
. "$(dirname "$0")/tmux_program.sh"
first=$sock
trap 'tm kill-server 2>/dev/null || true; tmux -L "$first" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
bin=$DUNRIK_BIN
home="$work/home"

pane() { tm capture-pane -p -t demo 2>/dev/null || true; }
# Waits (at most 15 s) until process $1 is gone.
gone() {
  local i
  for i in $(seq 150); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
env="DUNRIK_HOME=$home DEBUG='*$work/debug.txt' SHELL=$work/shell.sh TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=100"
# $1: "exec" makes the program the terminal's first process.
start() {
  tm respawn-pane -k -t demo "cd $work; $1 env $env $bin; echo EXIT=\$?; sleep 600"
}
screen() {
  waitfor "test version"
  tm send-keys -t demo Enter
  for i in $(seq 50); do pane | grep -qF "test version" || break; sleep 0.1; done
  waitfor "F1"
}

# The F9 shell notes its process id and stays a shell.
printf '#!/bin/sh\necho $$ > %s/shell.pid\nexec /bin/sh -i\n' "$work" > "$work/shell.sh"
chmod +x "$work/shell.sh"

tm new-session -d -x 80 -y 25 -s keep "sleep 600"
tm new-session -d -x 80 -y 25 -s demo "sleep 600"
tm set -g remain-on-exit on
tm set -g window-size manual

# A first start (English).
start ""
waitfor "<D>eutsch / <E>nglish ?"
tm send-keys -t demo e
firstserver
screen
pid=$(cat "$home/DUNRIK.LCK")
kill -0 "$pid" || { echo "the lock file names no running program: $pid"; exit 1; }

# A second start beside it is refused, naming the running one.
set +e
out=$(env DUNRIK_HOME="$home" "$bin" </dev/null 2>&1); rc=$?
set -e
[ "$rc" = 1 ] || { echo "second start: exit $rc"; echo "$out"; exit 1; }
[[ $out == *"already running"* ]] || { echo "second start not refused: $out"; exit 1; }
[[ $out == *"(process $pid)"* ]] || { echo "no process id: $out"; exit 1; }

# The F9 shell open, then the terminal closes.
pid=$(cat "$home/DUNRIK.LCK")
tm send-keys -t demo F9
for i in $(seq 50); do [ -s "$work/shell.pid" ] && break; sleep 0.1; done
shell=$(cat "$work/shell.pid")
kill -0 "$shell" || { echo "no shell"; exit 1; }
tm kill-pane -t demo
gone "$shell" || { echo "the shell outlived its terminal"; exit 1; }
gone "$pid" || { echo "the program outlived its terminal"; exit 1; }
grep -q "the terminal hung up: shutting down" "$work/debug.txt" || { echo "no orderly shutdown"; tail -5 "$work/debug.txt"; exit 1; }

# The lock is free again; closing the terminal at the main screen, with the
# program as the terminal's first process, ends it the same way.
sock="$first-2"  # a terminal server of its own
tm new-session -d -x 80 -y 25 -s keep "sleep 600"
tm new-session -d -x 80 -y 25 -s demo "sleep 600"
tm set -g remain-on-exit on
start exec
screen
pid=$(cat "$home/DUNRIK.LCK")
tm kill-pane -t demo
gone "$pid" || { echo "the program outlived its terminal (main screen)"; exit 1; }
grep -q "the terminal hung up: shutting down" "$work/debug.txt" || { echo "no orderly shutdown (main screen)"; exit 1; }
echo "hang-up and second start: all checks passed"
