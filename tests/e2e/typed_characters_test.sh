#!/usr/bin/env bash
# Characters typed that code page 437 lacks, on a real terminal (tmux,
# UTF-8, 80x25), in the notepad's editor: the euro sign and a dash arrive
# in their near forms "EUR" and "-"; a tick, which has none, is refused
# with a tone and an error box, and nothing of it reaches the text.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram typedchars

firstserverstart
tm send-keys -t demo F10
sleep 0.3
tm send-keys -t demo M-t
waitfor " Ln "
tm send-keys -t demo -l "Price 5€ – cheap"
waitfor "Price 5EUR - cheap"
tm send-keys -t demo -l "✓"
waitfor "has no such character"
tm send-keys -t demo Enter
gone "has no such character"
tm send-keys -t demo -l "!"
waitfor "Price 5EUR - cheap!"
tm send-keys -t demo Escape
gone "Price 5EUR"
for i in $(seq 50); do [ -s "$home/NOTEPAD" ] && break; sleep 0.1; done
grep -qx "Price 5EUR - cheap!.\?" "$home/NOTEPAD" || fail "NOTEPAD holds: $(cat -A "$home/NOTEPAD")"
tm send-keys -t demo Escape Escape
sleep 0.3
quitprogram
echo "typed characters: near forms taken, a character without one refused aloud"
