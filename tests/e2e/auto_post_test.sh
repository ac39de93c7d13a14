#!/usr/bin/env bash
# Sending an automatic message at once, on a real terminal (tmux, English):
# Edit > Automatic messages, Ins makes a row (subject and board, no file:
# an empty text), S opens the send dialog with its recipient and subject,
# Enter sends: the row shows today as its last sending and the server's
# outgoing buffer holds the message.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram autopost

greetingfixture "$work/G.ZER"
firststart "$work/G.ZER" "/DUNRIK/TALK"
tm send-keys -t demo F10
sleep 0.3
tm send-keys -t demo -l e
waitfor "Automatic messages"
tm send-keys -t demo -l a
waitfor "There are no automatic messages."
tm send-keys -t demo Insert
waitfor "Automatic message"
tm send-keys -t demo -l "Gruss"
tm send-keys -t demo Down Down
tm send-keys -t demo -l "/DUNRIK/TALK"
tm send-keys -t demo C-Enter
waitfor "--.--  --.--  /DUNRIK/TALK"
tm send-keys -t demo -l s
waitfor "Board message"
pane | grep -qF "Subject    Gruss" || fail "the send dialog lacks the subject"
tm send-keys -t demo Enter
gone "Board message"
waitfor "$(date +%d.%m)  --.--  /DUNRIK/TALK"
buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer"
grep -qa "^BET: Gruss" "$buf" && grep -qa "^EMP: /DUNRIK/TALK" "$buf" || { cat -v "$buf"; fail "the buffer lacks the message"; }
# The board list shows the board too: wait for the list's row to go, or the
# next key may reach the program together with the Escape (Alt-Q).
tm send-keys -t demo Escape
gone "--.--  /DUNRIK/TALK"
waitfor "/DUNRIK/TALK"
quitprogram
echo "automatic message sent at once: all checks passed"
