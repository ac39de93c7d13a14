#!/usr/bin/env bash
# Writing messages on a real terminal (tmux, UTF-8, 80x25, English): from
# the board list, "b" on a board asks the subject, opens the editor with
# recipient and subject above the text, and after saving shows the send
# dialog; "S" sends. The message is in the server's outgoing buffer, which
# the buffer checker (Kelm) finds sound. A private mail goes the same way
# into the same buffer: its recipient is named in the dialog ("R").
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram senddialog

greetingfixture "$work/FIX.ZER"

firststart "$work/FIX.ZER" "/DUNRIK/TALK"

# compose TITLE SUBJECT TEXT: "b" on the line under the cursor; the
# subject box (TITLE), the editor (the text typed, Esc saves it), then the
# send dialog, where "S" sends.
compose() {
  writetodialog "$1" "$2" "$3"
  pane | grep -qF "$2" || fail "the dialog lacks the subject"
  pane | grep -qF "Abort" || fail "the dialog lacks its buttons"
  tm send-keys -t demo S
  gone "Recipient"
}
buffer() { outbuffer; }

# A board message: "b" on the board.
ontoboard "/DUNRIK/TALK"
compose "Board message" "Hello board" "Text for the board."
buf=$(buffer)
[ -n "$buf" ] || fail "no outgoing buffer: $(ls "$home")"
grep -qaF "BET: Hello board" "$buf" || fail "the buffer lacks the board message"
grep -qaF "Text for the board." "$buf" || fail "the buffer lacks the text"

# The editor's header rows are gone with the editor.
pane | grep -qF "Message to" && fail "the editor's header rows stayed"

# A private mail from the board list: "b" on the board, then in the
# dialog "R" names a user as the new recipient (created on the spot); the
# dialog comes back as the one of a private mail.
tm send-keys -t demo b
waitfor "Board message"
tm send-keys -t demo -l "Hi Maja"
tm send-keys -t demo Enter
waitfor "Subject: Hi Maja"
tm send-keys -t demo -l "Dear Maja, a private line."
tm send-keys -t demo Escape
waitfor "Save it?"
tm send-keys -t demo s
waitfor "Recipient"
tm send-keys -t demo R
sleep 0.3
tm send-keys -t demo -l "maja@example.org"
tm send-keys -t demo Enter
waitfor "create?"
tm send-keys -t demo y
# The new user's form opens; Ctrl-Enter keeps it as it is.
waitfor "Edit user"
tm send-keys -t demo C-j
waitfor "Private mail"
tm send-keys -t demo S
gone "Recipient"
grep -qaF "BET: Hi Maja" "$buf" || fail "the buffer lacks the private mail"
grep -qaF "EMP: maja@example.org" "$buf" || fail "the private mail has another recipient"

# The buffer checker finds both messages sound.
(cd "$work" && "$DUNRIK_BIN" Kelm -h "$buf" > kelm.log 2>&1) || { cat "$work/kelm.log"; fail "Kelm rejects the buffer"; }
[ "$(grep -ac '^BET: ' "$buf")" = 2 ] || fail "not two messages in the buffer"
quitprogram
