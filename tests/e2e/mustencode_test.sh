#!/usr/bin/env bash
# A recipient whose private mail is coded by default (DES here) gets cipher
# text also when the mail has attachments, on a real terminal (tmux, 80x25,
# English): the sender of a received mail gets a password, DES and
# "encode by default" (Ctrl-T in the message list); a mail to him with two
# attached files keeps "DES" in the send dialog's Coding field, and the
# buffer holds it coded.
set -euo pipefail
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram mustencode

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("user@example.org", "xenia@example.org (Xenia Test)", "Hello", "20261205120000", "x1@example.org", "Hi there.\r\n")
write()
PY
printf 'first secret file\n' > "$work/one.txt"
printf 'second secret file\n' > "$work/two.txt"
firststart "$work/FIX.ZER" "/user/example.org"

# Xenia: password, DES, encoded by default.
ontoboard "/user/example.org"
tm send-keys -t demo Enter
waitfor "Hello"
codingform
tm send-keys -t demo -l "geheim1"
tm send-keys -t demo Down
tm send-keys -t demo -l "DES"
tm send-keys -t demo Down
tm send-keys -t demo Space
tm send-keys -t demo C-j
gone "Encode private mail by default"

tm send-keys -t demo b
waitfor "To xenia@example.org"
tm send-keys -t demo Enter
waitfor "Subject: Re: Hello"
tm send-keys -t demo -l "Two files attached."
tm send-keys -t demo Escape
waitfor "Save it?"
tm send-keys -t demo s
waitfor "Recipient"
pane | grep -qE "Coding +DES" || fail "no DES before the attachments"
for f in one two; do
  tm send-keys -t demo "$([ $f = one ] && echo t || echo a)"
  [ $f = one ] && { sleep 0.5; tm send-keys -t demo a; }
  sleep 0.5
  tm send-keys -t demo f
  sleep 0.5
  tm send-keys -t demo -l "$work/$f.txt"
  tm send-keys -t demo Enter
  waitfor "$f.txt"
done
tm send-keys -t demo n
waitfor "Recipient"
pane | grep -qE "Coding +DES" || fail "the coding was dropped with two attachments"
tm send-keys -t demo s
gone "Recipient"
waitfor "/user/example.org"

buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer"
grep -qa "^CRYPT: DES" "$buf" || fail "no CRYPT line: $(head -c 400 "$buf")"
grep -qaF "secret file" "$buf" && fail "the attachments went out in clear"
tm send-keys -t demo Escape
waitfor "/user/example.org"
quitprogram
