#!/usr/bin/env bash
# Reply to all on a real terminal (tmux, UTF-8, 80x25, English) to a
# mail to the user, bob and carl with copies to dora and, spelt otherwise,
# to bob again: the list of recipients offers bob once, the answer's
# buffer entry names him once, and `dunrik Torvik -zu` writes one rmail job for each
# distinct recipient. Then a private mail typed to carl with a copy to
# carl: one recipient line, one job.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram replyonce

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("user@example.org", "maja@example.org", "Hello", "20261205110000", "h1@example.org", "Hi.\r\n")
msg("user@example.org", "maja@example.org", "Outing", "20261205120000", "o1@example.org", "Who comes along?\r\n",
    ["EMP: bob@example.net", "EMP: carl@example.net", "KOP: dora@example.net", "KOP: Bob@Example.NET"])
write()
PY

firststart "$work/FIX.ZER" "/user/"
ontoboard "/user/"
tm send-keys -t demo Enter
waitfor "Outing"
ontomessage "Outing"

tm send-keys -t demo p
waitfor "Reply to all"
waitfor "dora@example.net"
list=$(pane | sed -n "/Answer to/,/└/p")
[ "$(grep -ci "bob@example.net" <<<"$list")" = 1 ] || fail "bob is not offered once: $list"
for a in maja@example.org carl@example.net dora@example.net; do
  grep -qF "$a" <<<"$list" || fail "the list lacks $a"
done

replytoall "Re: Outing" "Count me in."

buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer: $(ls "$home")"
head=$(firsthead)
[ "$(grep -ciE "^(EMP|KOP): bob@example.net" <<<"$head")" = 1 ] || fail "bob is not named once: $head"
torvikzu "$buf"
jobs=$(cat "$work"/spool/[CX]-* | grep -ao "rmail [^ ]*" | tr -d '\r' | tr 'A-Z' 'a-z' | sort)
want=$(printf 'rmail %s\n' bob@example.net carl@example.net dora@example.net maja@example.org)
[ "$jobs" = "$want" ] || fail "rmail jobs: $jobs"

# Typed twice: to carl (known since the answer), a copy to carl. The
# send dialog counts no copy.
tm send-keys -t demo Escape
sleep 0.3
rm -rf "$work/spool" "$buf"
tm send-keys -t demo F10
sleep 0.3
tm send-keys -t demo -l m
waitfor "Direct"
tm send-keys -t demo -l d
waitfor "New message"
tm send-keys -t demo -l "carl@example.net"
tm send-keys -t demo Enter
tm send-keys -t demo -l "Typed twice"
tm send-keys -t demo Enter
waitfor "Subject: Typed twice"
tm send-keys -t demo -l "Once is enough."
tm send-keys -t demo Escape
waitfor "Save it?"
tm send-keys -t demo s
waitfor "C: copies"
tm send-keys -t demo -l C
waitfor "Copies ─"
tm send-keys -t demo -l "CARL@example.net"
tm send-keys -t demo Enter
sleep 0.3
tm send-keys -t demo Enter
gone "Copies ─"
pane | grep -q "Copies   none" || fail "the copy of the main recipient is counted"
tm send-keys -t demo S
gone "C: copies"
sleep 0.5
buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer after the typed mail"
[ "$(grep -aciE "^(EMP|KOP): carl@example.net" "$buf")" = 1 ] || fail "carl is not named once: $(head -c 600 "$buf")"
torvikzu "$buf"
jobs=$(cat "$work"/spool/[CX]-* | grep -ao "rmail [^ ]*" | tr -d '\r' | tr 'A-Z' 'a-z')
[ "$jobs" = "rmail carl@example.net" ] || fail "rmail jobs of the typed mail: $jobs"
quitprogram
echo "reply to all and typed copies reach each recipient once: all checks passed"
