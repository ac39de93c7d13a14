#!/usr/bin/env bash
# A timing list run from the command line ("/t:1") that calls a POP3/SMTP
# server by itself, on a real terminal (tmux, 80x25): the first start's
# server "Box" becomes a POP3/SMTP server for dovecot and aiosmtpd on
# loopback (journey_lib.sh); the list's one entry, a netcall to it due in
# the next minute, starts on time, the three mails waiting at dovecot are
# fetched (the server keeps none) and the call is recorded; Esc ends the
# run and the board list shows the private board with the new mails.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram timingpop3
. "$(dirname "$0")/journey_lib.sh"

pop3peers
firstserverstart
quitprogram
pop3server

# Not across midnight: the entry's window must not wrap. Late in a minute
# the entry goes to the one after, so that the list is shown before it is
# due.
while [ "$(date +%H%M)" -ge 2356 ]; do sleep 5; done
if [ "$(date +%S)" -ge 45 ]; then due=$(date -d '+2 min' +%H:%M); else due=$(date -d '+1 min' +%H:%M); fi
printf '+ %s 23:59 01.01. 31.12. \xfe\xfe\xfe\xfe\xfe\xfe\xfe NETCALL BOX\r\n' "$due" > "$home/TIMING.1"

runprogram "$home" "$DUNRIK_BIN" "/t:1"
waitlong "$due-23:59  NETCALL BOX"
[ -n "$(waiting)" ] || fail "the call started before its time"
for i in $(seq 1800); do [ -z "$(waiting)" ] && break; sleep 0.1; done
[ -z "$(waiting)" ] || fail "the timed call fetched nothing: $(waiting)"
for i in $(seq 600); do grep -q "NETCALL BOX=" "$home/TIMING.DAT" 2>/dev/null && break; sleep 0.1; done
grep -q "NETCALL BOX=" "$home/TIMING.DAT" || fail "the call was not recorded"
# The run waits on; Esc ends it and the board list opens with the mails.
sleep 1
tm send-keys -t demo Escape
for i in $(seq 100); do pane | grep -q "test version" && break; sleep 0.1; done
pane | grep -q "test version" && tm send-keys -t demo Enter
waitlong "/user/example.org"
ontoboard "/user/example.org"
tm send-keys -t demo Enter
waitfor "Holiday photos"
for s in "Lunch on Friday" "Minutes of the meeting"; do pane | grep -qF "$s" || fail "not listed: $s"; done
# Back in the board list (its header names the board too): the subjects go.
tm send-keys -t demo Escape
gone "Holiday photos"
waitfor "/user/example.org"
quitprogram
echo "timing list: the entry due in a minute called the POP3 server by itself, its mails are listed: all checks passed"
