#!/usr/bin/env bash
# A netcall from the menu, on a real terminal (tmux, 80x25): Netcall,
# Single calls the only server, a client server whose client is a script
# (it leaves a mail in the spool directory and its log): the client runs
# once, the mail is imported and listed, the client's log is the
# netcall report, and the call is recorded.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram netcall

firstserverstart
quitprogram

# The client: notes its run and brings one mail.
mkdir -p "$work/client"
cat > "$work/client/client.sh" <<'SH'
echo "ran with $*" >> "$(dirname "$0")/runs"
printf 'From ann@peer.example Thu Dec 10 11:00:00 2026\nFrom: ann@peer.example\nTo: user@example.org\nSubject: Brought by the client\nMessage-ID: <c1@peer.example>\nDate: Thu, 10 Dec 2026 11:00:00 +0000\n\nhello\n' > "$1/IN1.MSG"
printf 'client: one mail fetched\r\n' > "$2/LOG/DW-PPP.LOG"
SH
sed -i -e "s|^Client-Path=.*|Client-Path=$work/client/|" -e 's|^Client-Exec=.*|Client-Exec=sh $CLPATH+client.sh $CLSPOOL '"$home"'|' \
  "$home/BOX.BFG"
grep -q "^Client-Exec=sh" "$home/BOX.BFG" || printf 'Client-Path=%s/client/\r\nClient-Exec=sh $CLPATH+client.sh $CLSPOOL %s\r\n' "$work" "$home" >> "$home/BOX.BFG"

# Netcall, Single: the only server is called at once.
netcallsingle
for i in $(seq 100); do [ -s "$work/client/runs" ] && break; sleep 0.1; done
grep -q "ran with" "$work/client/runs" || { echo "the client did not run"; pane; exit 1; }
[ "$(wc -l < "$work/client/runs")" = 1 ] || { echo "the client ran more than once"; exit 1; }
waitfor "example.org"
waitfor "Netcalls"
ls "$home/SPOOL/BOX" | grep -qx 'IN1.IN' || { echo "the imported file was not renamed"; ls "$home/SPOOL/BOX"; exit 1; }
for i in $(seq 50); do grep -q "NETCALL BOX=" "$home/TIMING.DAT" 2>/dev/null && break; sleep 0.1; done
grep -q "NETCALL BOX=" "$home/TIMING.DAT" || { echo "the call was not recorded"; exit 1; }
[ -e "$work/client/DWCLIENT.LOG" ] && { echo "the client's log was not posted"; exit 1; }
[ -e "$home/LOG/DW-PPP.LOG" ] && { echo "the client's log stayed"; exit 1; }

# The menu bar opens on the menu used last: D goes to Dunrik.
tm send-keys -t demo F10
tm send-keys -t demo d
waitfor "Info"
tm send-keys -t demo q
waitfor "SANE="
pane | grep -q "EXIT=0" || { echo "exit code"; pane; exit 1; }
echo "client netcall from the menu: one client run, its mail imported, the call recorded: all checks passed"
