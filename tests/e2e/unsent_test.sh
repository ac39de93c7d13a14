#!/usr/bin/env bash
# Unsent messages on a real terminal (tmux, 80x25, English): two messages
# are written to a board; in the board's message list the newest one is
# withdrawn through Message > Unsent > Withdraw. It leaves the outgoing
# buffer, the other stays, and the buffer checker (Kelm) finds the buffer
# sound.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram unsent

greetingfixture "$work/FIX.ZER"

firststart "$work/FIX.ZER" "/DUNRIK/TALK"

# compose SUBJECT TEXT: "b" on the board under the cursor, the subject,
# the text in the editor (Esc saves it), "S" in the send dialog.
compose() {
  writetodialog "Board message" "$1" "$2"
  tm send-keys -t demo S
  gone "Recipient"
}
buffer() { outbuffer; }

ontoboard "/DUNRIK/TALK"
compose "Keep this" "This one goes out."
compose "Take me back" "This one is withdrawn."
buf=$(buffer)
[ -n "$buf" ] || fail "no outgoing buffer: $(ls "$home")"
[ "$(grep -ac '^BET: ' "$buf")" = 2 ] || fail "not two messages in the buffer"

# The board's messages; the newest is the last line.
tm send-keys -t demo Enter
waitfor "Take me back"
unsentmenu w
sleep 1
pane | grep -qF "not built" && fail "withdraw is a stand-in"
for i in $(seq 50); do grep -qaF "BET: Take me back" "$buf" || break; sleep 0.1; done
grep -qaF "BET: Take me back" "$buf" && fail "the withdrawn message is still in the buffer"
grep -qaF "BET: Keep this" "$buf" || fail "the other message left the buffer"
(cd "$work" && "$DUNRIK_BIN" Kelm -h "$buf" > kelm.log 2>&1) || { cat "$work/kelm.log"; fail "Kelm rejects the buffer"; }
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "withdrawing an unsent message: all checks passed"
