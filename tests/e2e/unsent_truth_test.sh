#!/usr/bin/env bash
# A message whose outgoing buffer cannot be written, on a real terminal
# (tmux, UTF-8, 80x25, English): a directory stands where the buffer
# should be. The box names the buffer and its cause and says that the
# text is kept as the last message; it is: LASTMSG holds the text, the
# board holds no copy that claims to be unsent, and Message > Unsent >
# List truly has none. With the buffer writable again the next message is
# queued as usual.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram unsenttruth

greetingfixture "$work/FIX.ZER"
firststart "$work/FIX.ZER" "/DUNRIK/TALK"
mkdir "$home/BOX.PP"

ontoboard "/DUNRIK/TALK"
writetodialog "Board message" "Stuck" "Keep me."
tm send-keys -t demo S
waitfor "could not be written to"
box=$(pane | sed -n '/Error/,/└/p' | sed 's/[│┌┐└┘─]//g' | tr -s ' \n' ' ')
grep -qF "BOX.PP (Access denied)" <<<"$box" || fail "the box names no buffer and cause: $box"
grep -qF "kept as the last message" <<<"$box" || fail "the box does not say where the text is: $box"
grep -qF "stored and still marked unsent" <<<"$box" && fail "the box claims a stored unsent message: $box"
tm send-keys -t demo Enter
gone "could not be written to"
printf 'Keep me.\r\n' | cmp -s - "$home/TEMP/LASTMSG" || fail "LASTMSG: $(cat -A "$home/TEMP/LASTMSG" 2>&1)"

unsentmenu l
waitfor "There are no unsent messages"
tm send-keys -t demo Enter
gone "There are no unsent messages"
tm send-keys -t demo Enter
waitfor "Greeting"
pane | grep -qF "Stuck" && fail "the board shows a copy of the message that went nowhere"
tm send-keys -t demo Escape
sleep 0.3

rmdir "$home/BOX.PP"
ontoboard "/DUNRIK/TALK"
writetodialog "Board message" "Free" "Through."
tm send-keys -t demo S
gone "Recipient"
sleep 0.5
[ "$(grep -ac '^BET: Free' "$home/BOX.PP")" = 1 ] || fail "the next message is not queued"
quitprogram
echo "a message whose buffer cannot be written is kept as the last message: all checks passed"
