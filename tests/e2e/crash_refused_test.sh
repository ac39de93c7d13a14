#!/usr/bin/env bash
# A crash call without a nodelist, on a real terminal (tmux, 80x25): the
# default Fido server 2:5020/999 has binkp over TCP to a loopback listener
# that notes every connection. Fido, Request, Crash shows the error that
# no nodelist index exists; no address is asked for and nobody is called.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram crashrefused
firstservertypestart Fido 2:5020/999 "Max Muster"

# The listener: one line per connection in $work/conns.
connlistener 120
binkpto "$(find "$home" -maxdepth 1 -iname '*.bfg' | head -1)"

runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
gone "test version"
tm send-keys -t demo F10 f
waitfor "File lists.."
tm send-keys -t demo r
waitfor "Crash"
tm send-keys -t demo c
waitfor "No nodelist index"
sleep 1
[ ! -e "$work/conns" ] || { echo "the default server's host was called"; pane; exit 1; }
tm send-keys -t demo Enter
gone "No nodelist index"
quitprogram
[ ! -e "$work/conns" ] || { echo "the default server's host was called"; exit 1; }
echo "crash call without a nodelist: refused with its error, nobody called: all checks passed"
