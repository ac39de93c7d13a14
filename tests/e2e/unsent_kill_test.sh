#!/usr/bin/env bash
# A crash while an unsent message is open in the editor (tmux, 80x25,
# English): a board message is sent; Message > Unsent > Edit opens it, a
# line is typed, and the program is killed (SIGKILL). After the restart the
# message is still queued as it was: its entry is in the outgoing buffer
# and its line shows "!" (unsent), not "-" (to be deleted). Edited and sent
# again, the buffer holds the new text once and the old one no more.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram unsentkill

greetingfixture "$work/FIX.ZER"
firststart "$work/FIX.ZER" "/DUNRIK/TALK"
ontoboard "/DUNRIK/TALK"
writetodialog "Board message" "Queued" "The first text."
tm send-keys -t demo S
gone "Recipient"
tm send-keys -t demo Enter
waitfor "Queued"

# openedit: Message > Unsent > Edit on the newest message of the board.
openedit() {
  unsentmenu e
  waitfor "Subject: Queued"
  waitfor "The first text."
}
entries() { grep -ac '^BET: Queued' "$(outbuffer)" || true; }

[ "$(entries)" = 1 ] || fail "the message is not in the buffer"
openedit
tm send-keys -t demo C-End Enter
tm send-keys -t demo -l "Lost in a crash."
waitfor "Lost in a crash."
panepid=$(tm display -p -t demo '#{pane_pid}')
pid=$(pgrep -P "$panepid" | head -1)
[ -n "$pid" ] || fail "no program process"
kill -9 "$pid"
waitfor "EXIT=137"

buf=$(outbuffer)
[ -n "$buf" ] || fail "the outgoing buffer is gone"
[ "$(entries)" = 1 ] || fail "the queued message left the buffer"
grep -aq "The first text." "$buf" || fail "the queued text changed"

runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
waitfor "/DUNRIK/TALK"
ontoboard "/DUNRIK/TALK"
tm send-keys -t demo Enter
waitfor "Queued"
pane | grep -F "Queued" | grep -qF "!" || fail "the message is no longer shown unsent"

openedit
tm send-keys -t demo C-End Enter
tm send-keys -t demo -l "Added after the crash."
savesend
waitfor "Queued"
buf=$(outbuffer)
[ "$(entries)" = 1 ] || fail "not one message in the buffer after the edit"
grep -aq "Added after the crash." "$buf" || fail "the edited text is not in the buffer"
[ "$(grep -ac "The first text." "$buf")" = 1 ] || fail "the old entry is still in the buffer"
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "a crash in the editor keeps the unsent message queued: all checks passed"
