#!/usr/bin/env bash
# A netcall from the menu, on a real terminal (tmux, 80x25): Netcall,
# Single calls the only server, a client server, whose front end is not
# there yet: the call says so plainly and the program goes on (no success, no recorded call).
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram netcall

firstserverstart

# Netcall, Single: the only server is called at once.
tm send-keys -t demo F10
tm send-keys -t demo t
waitfor "Single"
tm send-keys -t demo s
waitfor "Netcalls to RFC/Client servers are not built yet (server Box)."
tm send-keys -t demo Enter
gone "not built yet"
[ -f "$home/TIMING.DAT" ] && { echo "a failed call was recorded"; cat "$home/TIMING.DAT"; exit 1; }
ls "$home" | grep -qi '^box\.pp$' && { echo "an empty outgoing buffer was left"; ls "$home"; exit 1; }
grep -q "no front end for net type 41" "$work/debug.txt" || { echo "no debug line"; exit 1; }

# The menu bar opens on the menu used last: D goes to Dunrik.
tm send-keys -t demo F10
tm send-keys -t demo d
waitfor "Info"
tm send-keys -t demo q
waitfor "SANE="
pane | grep -q "EXIT=0" || { echo "exit code"; pane; exit 1; }
echo "netcall from the menu: server list, plain refusal of a missing front end, nothing recorded: all checks passed"
