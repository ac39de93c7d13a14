#!/usr/bin/env bash
# The system list and the modem settings on a real terminal (tmux, 80x25,
# English): Edit, Systems, New: a file server with a password; Enter
# through the form stores it and the list row shows its marks (F, P) and
# no password. Config, Modem, port 2: a new init command is in DUNRIK.CFG
# at once.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram configsystems

firstserverstart
cfg="$home/DUNRIK.CFG"

# Edit, Systems: the list with its buttons.
newsystemform files FILESERVER
tm send-keys -t demo -l "geheim"
pane | grep -q "geheim" && fail "the password is shown"
tm send-keys -t demo Enter Enter
gone "File server"
waitfor "FP FILES"
tm send-keys -t demo o
gone "FP FILES"

# Config, Modem, COM2: the init command.
tm send-keys -t demo F10 c
waitfor "Modem"
tm send-keys -t demo m
waitfor "COM5"
tm send-keys -t demo 2
waitfor "Modem settings of COM2"
tm send-keys -t demo C-y
tm send-keys -t demo -l "ATZ\\AT&F"
tm send-keys -t demo C-j
gone "Modem settings of COM2"
for i in $(seq 50); do grep -q '^COM2-Init=ATZ\\AT&F' "$cfg" && break; sleep 0.1; done
grep -q '^COM2-Init=ATZ\\AT&F' "$cfg" || fail "DUNRIK.CFG lacks the init command: $(grep '^COM2-Init' "$cfg")"
for i in 1 2 3; do tm send-keys -t demo Escape; sleep 0.3; done
quitprogram
echo "config systems: a file server in the system list with its marks, the modem init of COM2 stored: all checks passed"
