#!/usr/bin/env bash
# Writing from the browser on a real terminal (tmux, UTF-8, 80x25,
# English): "b" on a message of a board answers it: the subject box offers
# "Re: ...", the editor starts, the send dialog sends, and the answer is in
# the list as unsent ("!") and in the server's buffer with its reference;
# the buffer checker (Kelm) finds it sound. "." on a private mail moves it
# into the spam board, which the board list then shows.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram browserwrite
rowof() { pane | grep -nF -- "$1" | head -1 | cut -d: -f1 || true; }
lineof() { pane | grep -F -- "$1" | head -1 || true; }

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("/DUNRIK/TALK", "maja@example.org", "Greeting", "20261205120000", "g1@example.org", "Hello all.\r\n")
msg("user@example.org", "spammer@example.net", "Cheap pills", "20261205130000", "s1@example.net", "Buy now.\r\n")
write()
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"
buffer() { outbuffer; }

# To the board, into its messages, onto the greeting.
gotoboard() { ontoboard "$1"; }
gotoboard "/DUNRIK/TALK"
tm send-keys -t demo Enter
waitfor "Greeting"
tm send-keys -t demo Home
sleep 0.2

# "b": the subject box offers the reply subject; the editor, the dialog.
writetodialog "Re: Greeting" "" "An answer from the browser."
tm send-keys -t demo S
gone "Recipient"

# The answer stands in the list, unsent.
waitfor "Re: Greeting"
lineof "Re: Greeting" | grep -qF "!" || fail "the answer is not shown as unsent"
buf=$(buffer)
[ -n "$buf" ] || fail "no outgoing buffer: $(ls "$home")"
grep -qaF "BET: Re: Greeting" "$buf" || fail "the buffer lacks the answer"
grep -qaF "BEZ: g1@example.org" "$buf" || fail "the answer lacks its reference"
grep -qaF "An answer from the browser." "$buf" || fail "the buffer lacks the text"
(cd "$work" && "$DUNRIK_BIN" Kelm -h "$buf" > kelm.log 2>&1) || { cat "$work/kelm.log"; fail "Kelm rejects the buffer"; }

# "." on the private mail: it goes to the spam board.
tm send-keys -t demo Escape
# The board list (the message list's title names the board too).
waitfor "List new messages"
priv=$(pane | grep -oE "/user/[^ ]*" | head -1 || true)
[ -n "$priv" ] || fail "no private-mail board"
gotoboard "$priv"
tm send-keys -t demo Enter
waitfor "Cheap pills"
tm send-keys -t demo Home
sleep 0.2
tm send-keys -t demo .
gone "Cheap pills"
tm send-keys -t demo Escape
sleep 0.5
# Every board (the extended list), whatever the read mode shows.
pane | grep -qF "»Spam" || tm send-keys -t demo s
sleep 0.3
tm send-keys -t demo Home
waitfor "»Spam"
gotoboard "»Spam"
tm send-keys -t demo Enter
waitfor "Cheap pills"
tm send-keys -t demo Escape
sleep 0.3
quitprogram
