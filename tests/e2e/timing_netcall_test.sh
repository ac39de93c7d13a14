#!/usr/bin/env bash
# A timing list run from the command line ("/t:1"), on a real terminal
# (tmux, 80x25): its one entry, a netcall to the client server "Box" due
# in the next minute, starts by itself; the client brings a mail, which is
# imported; Esc ends the run and the board list shows the new mail's board.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram timing

firstserverstart
quitprogram

# The client: notes its run and brings one mail.
mkdir -p "$work/client"
cat > "$work/client/client.sh" <<'CLIENT'
echo "ran with $*" >> "$(dirname "$0")/runs"
printf 'From ann@peer.example Thu Dec 10 11:00:00 2026\nFrom: ann@peer.example\nTo: user@example.org\nSubject: Brought on time\nMessage-ID: <t1@peer.example>\nDate: Thu, 10 Dec 2026 11:00:00 +0000\n\nhello\n' > "$1/IN1.MSG"
printf 'client: one mail fetched\r\n' > "$2/LOG/DW-PPP.LOG"
CLIENT
sed -i -e "s|^Client-Path=.*|Client-Path=$work/client/|" -e 's|^Client-Exec=.*|Client-Exec=sh $CLPATH+client.sh $CLSPOOL '"$home"'|' \
  "$home/BOX.BFG"
grep -q "^Client-Exec=sh" "$home/BOX.BFG" || printf 'Client-Path=%s/client/\r\nClient-Exec=sh $CLPATH+client.sh $CLSPOOL %s\r\n' "$work" "$home" >> "$home/BOX.BFG"

# Not across midnight: the entry's window must not wrap.
# Late in a minute the entry goes to the one after, so that the list is
# shown before it is due.
while [ "$(date +%H%M)" -ge 2356 ]; do sleep 5; done
if [ "$(date +%S)" -ge 45 ]; then due=$(date -d '+2 min' +%H:%M); else due=$(date -d '+1 min' +%H:%M); fi
printf '+ %s 23:59 01.01. 31.12. \xfe\xfe\xfe\xfe\xfe\xfe\xfe NETCALL BOX\r\n' "$due" > "$home/TIMING.1"

runprogram "$home" "$DUNRIK_BIN" "/t:1"
waitfor "$due-23:59  NETCALL BOX"
[ -e "$work/client/runs" ] && { echo "the call started before its time"; exit 1; }
for i in $(seq 1500); do [ -s "$work/client/runs" ] && break; sleep 0.1; done
grep -q "ran with" "$work/client/runs" || { echo "the timed call did not start"; pane; exit 1; }
for i in $(seq 100); do grep -q "NETCALL BOX=" "$home/TIMING.DAT" 2>/dev/null && break; sleep 0.1; done
grep -q "NETCALL BOX=" "$home/TIMING.DAT" || { echo "the call was not recorded"; pane; exit 1; }
[ "$(wc -l < "$work/client/runs")" = 1 ] || { echo "the client ran more than once"; exit 1; }
# The run waits on; Esc ends it and the board list opens with the mail.
sleep 1
tm send-keys -t demo Escape
for i in $(seq 50); do pane | grep -q "test version" && break; sleep 0.1; done
pane | grep -q "test version" && tm send-keys -t demo Enter
waitfor "example.org"
quitprogram
echo "timing list: the entry due in a minute called the server by itself, its mail is listed: all checks passed"
