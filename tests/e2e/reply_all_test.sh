#!/usr/bin/env bash
# Reply to all on a real terminal (tmux, UTF-8, 80x25, English): "p" on a
# board message that went to several addresses, one of them the user's own,
# opens the list of recipients: it offers the others but not the own
# address. "Reply to all" (the preset line), the unknown recipients created,
# the subject box, the editor and the send dialog: the buffer entry of the
# answer names the sender and every further recipient, and not the user.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram replyall

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("/DUNRIK/TALK", "maja@example.org", "Outing", "20261205120000", "o1@example.org", "Who comes along?\r\n",
    ["KOP: bob@example.net", "KOP: user@example.org", "KOP: carl@example.net"])
write()
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"
ontoboard "/DUNRIK/TALK"
tm send-keys -t demo Enter
waitfor "Outing"
tm send-keys -t demo Home
sleep 0.2

# "p": the list of recipients, without the own address.
tm send-keys -t demo p
waitfor "Reply to all"
waitfor "carl@example.net"
list=$(pane | sed -n "/Answer to/,/└/p")
for a in maja@example.org bob@example.net carl@example.net; do
  grep -qF "$a" <<<"$list" || fail "the list lacks $a"
done
grep -qF "user@example.org" <<<"$list" && fail "the list offers the own address"

# Reply to all; the unknown recipients become users.
replytoall "Re: Outing" "Count me in."

buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer: $(ls "$home")"
head=$(firsthead)
grep -qF "BET: Re: Outing" <<<"$head" || fail "the buffer lacks the answer: $head"
for a in maja@example.org bob@example.net carl@example.net; do
  grep -qiE "^(EMP|KOP): $a" <<<"$head" || fail "the answer does not go to $a: $head"
done
grep -qiE "^(EMP|KOP): user@example.org" <<<"$head" && fail "the answer goes to the user: $head"
(cd "$work" && "$DUNRIK_BIN" Kelm -h "$buf" > kelm.log 2>&1) || { cat "$work/kelm.log"; fail "Kelm rejects the buffer"; }
tm send-keys -t demo Escape
sleep 0.3
quitprogram
