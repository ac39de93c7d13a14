#!/usr/bin/env bash
# Internet mail through the program's own client on a real terminal (tmux,
# 80x25), against dovecot and aiosmtpd on loopback, in the language of the
# argument (e: English, the default; d: German, which
# journey_client_de_test.sh runs): the first start
# makes the RFC/Client server "Box", whose client command is the program
# itself ("dunrik Client $CONFIG"); the server editor's transport topic gets
# the mail-in server (POP3, port, user, password) and the mail-out server.
# Netcall, Single: the client brings the three mails waiting at dovecot into
# the private board (the server keeps none); one is answered, and the next
# netcall hands the answer to aiosmtpd with "Re:" and In-Reply-To (the checks
# of journey_lib.sh). Then the mail-in protocol becomes IMAP4 on a dovecot
# for IMAP with three more mails, and the next netcall brings those.
set -euo pipefail
lang=${1:-e}

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram "journeyclient$lang"
. "$(dirname "$0")/journey_lib.sh"

# The words of the server editor this run waits for.
if [ "$lang" = d ]; then
  w_editmenu="Pseudonyme"; w_nettype="Netztyp"; w_incoming="Eingehende Mail"; w_error="Fehler"
else
  w_editmenu="Pseudonyms"; w_nettype="Net type"; w_incoming="Incoming mail"; w_error="Error"
fi

# field TEXT: types TEXT into the form field under the cursor (the first
# key replaces what it holds; no TEXT leaves it) and goes on to the next.
field() {
  [ -z "$1" ] || tm send-keys -t demo -l "$1"
  tm send-keys -t demo Enter
  sleep 0.2
}

# transport PROTOCOL PORT: Edit, Servers, Edit, Transport of the server
# "Box": the mail-in server on loopback with PROTOCOL and PORT, the
# envelope address (asked for once there is a mail-in server), the account,
# and aiosmtpd as the mail-out server; stored after the closing note.
transport() {
  startedin
  tm send-keys -t demo F10 e
  waitfor "$w_editmenu"
  tm send-keys -t demo s
  waitfor "$w_nettype"
  tm send-keys -t demo e
  waitfor "Transport"
  tm send-keys -t demo t
  waitfor "$w_incoming"
  panefile "transport-$1"
  field 127.0.0.1
  field "$2"
  field "$1"
  field user@example.org
  field user
  field "$pop3pass"
  pane | grep -qF "$pop3pass" && fail "the password is shown"
  field ""
  field ""
  field ""
  field 127.0.0.1
  field "$smtpport"
  pane | grep -qF "$w_error" && fail "a field was refused"
  tm send-keys -t demo C-j
  gone "$w_incoming"
  panefile "transport-note-$1"
  tm send-keys -t demo Enter
  local i
  for i in $(seq 3); do tm send-keys -t demo Escape; sleep 0.3; done
  gone "$w_nettype"
  grep -q "^Client-MailInServer=127.0.0.1" "$home/BOX.BFG" || fail "no mail-in server: $(cat "$home/BOX.BFG")"
  grep -q "^Client-MailInProtocol=$1" "$home/BOX.BFG" || fail "protocol: $(grep Client-MailIn "$home/BOX.BFG")"
  grep -q "^Client-Exec=dunrik Client \$CONFIG" "$home/BOX.BFG" || fail "client: $(grep Client-Exec "$home/BOX.BFG")"
  quitprogram
}
clientpop3() { transport POP3 "$pop3port"; }

pop3peers
pop3journey "$lang" clientpop3

# IMAP4: three more mails at a dovecot for IMAP.
quitprogram
imapdir="$jdir/imap"
mkdir -p "$imapdir/Maildir/new" "$imapdir/Maildir/cur" "$imapdir/Maildir/tmp"
for n in 4 5 6; do
  f="$imapdir/Maildir/new/1765000$n.M${n}P1.journey"
  printf 'From: Bob Peer <bob@peer.example>\nTo: user@example.org\nSubject: IMAP mail %s\nDate: Thu, 10 Dec 2026 1%s:00:00 +0000\nMessage-ID: <i%s.journey@peer.example>\n\nText %s\n' \
    "$n" "$n" "$n" "$n" > "$f"
  [ "$(id -u)" != 0 ] || chown 65534:65534 "$f"
done
[ "$(id -u)" != 0 ] || chown -R 65534:65534 "$imapdir"
"$peerpython" "$DUNRIK_SOURCE_DIR/tests/transport/dovecot_peer.py" "$imapdir" user "$pop3pass" --protocol imap \
  --lifetime 600 > "$jdir/imap.port" 2> "$jdir/imap.err" &
peerpids+=($!)
imapport=$(peerport "$jdir/imap.port") || { cat "$jdir/imap.err"; echo "dovecot (IMAP) did not start"; exit 1; }
transport IMAP4 "$imapport"
startedin
netcallnow 20-imapnetcall
# The board is there from before: the call is through once the three
# files the client brought are imported (renamed .IN).
imported() {
  [ "$(find "$home/SPOOL/BOX" -name '*.IN' | wc -l)" = 3 ] && [ -z "$(find "$home/SPOOL/BOX" -name '*.MSG')" ]
}
for i in $(seq 900); do imported && break; sleep 0.1; done
imported || fail "the IMAP mails were not imported: $(ls "$home/SPOOL/BOX")"
waitlong "/user/example.org"
ontoboard "/user/example.org"
tm send-keys -t demo Enter
waitlong "IMAP mail 6"
panefile 21-imapmails
for s in "IMAP mail 4" "IMAP mail 5" "IMAP mail 6"; do
  pane | grep -qF "$s" || fail "not listed: $s"
done
[ -z "$(ls -A "$imapdir/Maildir/new")" ] || fail "IMAP mails still new: $(ls "$imapdir/Maildir/new")"
tm send-keys -t demo Escape
gone "IMAP mail 6"
grep -rqF "$pop3pass" "$work/debug.txt" "$home/LOG" 2>/dev/null && fail "a log holds the password"
quitprogram
if grep -l "fehlt:" "$jdir"/screens/*; then fail "a text is missing"; fi
echo "client journey ($lang): POP3 mails fetched by the program's client, one answered and sent by SMTP, IMAP mails fetched: all checks passed"
