#!/usr/bin/env bash
# A netcall to a POP3/SMTP server from the menu, on a real terminal (tmux,
# 80x25), against dovecot started here in its own directory on loopback:
# the first server is a POP3/SMTP one; Netcall, Single fetches the two
# new mails, they are imported and deleted on the server, the call is
# recorded, and the password is nowhere in the debug log.
set -euo pipefail

[ -x /usr/sbin/dovecot ] && [ -e /usr/lib/dovecot/pop3 ] || { echo "dovecot not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram mailnetcall
chmod 755 "$work"
firstservertypestart "POP3/SMTP" mailbox me

password='Se3cret-Pw'
mbox="$work/dovecot"
mkdir -p "$mbox/Maildir/new" "$mbox/Maildir/cur" "$mbox/Maildir/tmp"
for n in 1 2; do
  printf 'From: ann@peer.example\nTo: me@mailbox.example\nSubject: Mail number %s\nDate: Thu, 10 Dec 2026 11:00:00 +0000\nMessage-ID: <e2e%s@peer.example>\n\nhello %s\n' \
    "$n" "$n" "$n" > "$mbox/Maildir/new/100000000$n.M$n.test"
done
[ "$(id -u)" = 0 ] && chown -R 65534:65534 "$mbox/Maildir"
python3 "$DUNRIK_SOURCE_DIR/tests/transport/dovecot_peer.py" "$mbox" me "$password" --protocol pop3 --lifetime 120 \
  > "$work/port" &
peer=$!
trap 'kill $peer 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
for i in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "dovecot did not start"; exit 1; }

setkey() {  # setkey KEY VALUE: in the server's settings
  if grep -q "^$1=" "$home/MAILBOX.BFG"; then sed -i "s|^$1=.*|$1=$2|" "$home/MAILBOX.BFG"
  else printf '%s=%s\r\n' "$1" "$2" >> "$home/MAILBOX.BFG"; fi
}
setkey POP3-IP 127.0.0.1
setkey POP3-Port "$(cat "$work/port")"
setkey POP3-ID me
setkey POP3-Password "$password"
setkey POP3OnlyNew J
setkey POP3Clear J

netcallsingle
for i in $(seq 150); do
  [ -z "$(ls "$mbox/Maildir/new" "$mbox/Maildir/cur")" ] && break
  sleep 0.1
done
[ -z "$(ls "$mbox/Maildir/new" "$mbox/Maildir/cur")" ] || { echo "the mails were not deleted on the server"; pane; exit 1; }
for i in $(seq 50); do grep -qi "NETCALL mailbox=" "$home/TIMING.DAT" 2>/dev/null && break; sleep 0.1; done
grep -qi "NETCALL mailbox=" "$home/TIMING.DAT" || { echo "the call was not recorded"; pane; exit 1; }
[ -z "$(ls "$home/SPOOL/MAILBOX.INC")" ] || { echo "the spool is not empty"; ls -l "$home/SPOOL/MAILBOX.INC"; exit 1; }
quitprogram
if grep -rqF -- "$password" "$work/debug.txt" "$home"/*.LOG "$home"/LOG 2>/dev/null; then
  echo "the password reached a log"; exit 1
fi
echo "POP3 netcall from the menu against dovecot: all checks passed"
