#!/usr/bin/env bash
# The IMAP journey on a real terminal (tmux, 80x25, English), from an empty
# program directory: dovecot (tests/transport/dovecot_peer.py, IMAP on
# loopback) holds three new mails for the user, aiosmtpd
# (tests/transport/smtp_aiosmtpd.py) takes outgoing mail. After the first
# start the server "Box" becomes an IMAP server (no dialog offers that type)
# with both addresses. Netcall, Single: the three mails are in the private
# board, and dovecot has them flagged as seen; one is read and answered
# (editor, send dialog); the next netcall hands the answer to aiosmtpd with
# "Re:", In-Reply-To, References and the quoted text, and its unsent mark
# goes.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/journey_news_lib.sh"
[ -x /usr/sbin/dovecot ] && [ -e /usr/lib/dovecot/imap ] || { echo "dovecot-imapd not installed: skipped"; exit 0; }
"$py" -c 'import aiosmtpd' 2>/dev/null || { echo "python3-aiosmtpd not installed: skipped"; exit 0; }
tmuxprogram journeyimap
chmod 755 "$work"

firstserverstart
quitprogram

# Three new mails in dovecot's mailbox.
imap="$work/imap"
mkdir -p "$imap/Maildir/new" "$imap/Maildir/cur" "$imap/Maildir/tmp"
python3 - "$imap/Maildir/new" <<'PY'
import sys
mails = [("ann", "Lunch on Friday", "Shall we meet at noon?\nThe usual place.\n"),
         ("bob", "Report draft", "The draft is attached in spirit.\n"),
         ("cid", "Board games", "Chess or go tonight?\n")]
for i, (who, subject, body) in enumerate(mails, 1):
    text = ("From: %s@peer.example\nTo: user@example.org\nSubject: %s\n"
            "Date: Thu, 10 Dec 2026 1%d:00:00 +0000\nMessage-ID: <m%d@peer.example>\n\n%s") % (who, subject, i, i, body)
    open("%s/100000000%d.M%dP1.journey" % (sys.argv[1], i, i), "w").write(text)
PY
password='Jo-urney7'
startpeer imap "$py" "$DUNRIK_SOURCE_DIR/tests/transport/dovecot_peer.py" "$imap" user "$password" --protocol imap --lifetime 300
imapport=$peerport
mkdir -p "$work/smtp"
startpeer smtp "$py" "$DUNRIK_SOURCE_DIR/tests/transport/smtp_aiosmtpd.py" "$work/smtp" --lifetime 300
smtpport=$peerport

servertype Box 52
for kv in IMAP-IP=127.0.0.1 IMAP-Port=$imapport IMAP-ID=user IMAP-Password=$password IMAPOnlyNew=J IMAPClear=N \
  SMTP-IP=127.0.0.1 SMTP-Port=$smtpport; do
  setkey "$home/BOX.BFG" "${kv%%=*}" "${kv#*=}"
done

runprogram "$home" "$DUNRIK_BIN"
waitlong "test version"
tm send-keys -t demo Enter
gone "test version"
netcallnow
waitlong "/user/example.org"
# Imported, then flagged on the server: all three seen, none deleted.
allseen() { [ "$(ls "$imap/Maildir/cur" | grep -c ':2,.*S' || true)" = 3 ]; }
waituntil 30 allseen || { ls -R "$imap/Maildir"; fail "dovecot has not three seen mails"; }
[ -z "$(ls "$imap/Maildir/new")" ] || fail "mails left new on the server"

# The private board lists the three; the first is read. The call's report
# has a board of its own.
waitfor "Netcalls"
ontoboard "/user/example.org"
tm send-keys -t demo Enter
waitlong "Board games"
for s in "Lunch on Friday" "Report draft" "Board games"; do pane | grep -qF "$s" || fail "the board lacks $s"; done
tm send-keys -t demo Home Enter
waitfor "Shall we meet at noon?"
pane | grep -qF "From      : ann@peer.example" || fail "the reader shows another mail"

# Ctrl-P answers it with the text quoted: subject box, editor, send dialog.
tm send-keys -t demo C-p
waitfor "Re: Lunch on Friday"
pane | grep -qF "Reply to all" && fail "a list of recipients is offered (the own address is not known)"
tm send-keys -t demo Enter
waitfor "Private mail to ann@peer.example"
waitfor "> Shall we meet at noon?"
tm send-keys -t demo -l "Noon suits me."
tm send-keys -t demo Enter
tm send-keys -t demo Escape
waitfor "Save it?"
tm send-keys -t demo s
waitfor "Recipient"
tm send-keys -t demo S
gone "Recipient"
buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer"
grep -qaF "BEZ: m1@peer.example" "$buf" || { cat -A "$buf"; fail "the answer lacks its reference"; }
grep -qaxF $'EMP: ann@peer.example\r' "$buf" || { cat -A "$buf"; fail "the answer does not go to ann alone"; }
tm send-keys -t demo Escape
waitfor "Board games"

# The answer waits in the list of unsent messages.
unsentlist
waitlong "Re: Lunch on Friday"
pane | grep -F "Re: Lunch on Friday" | grep -qF "ann@peer.example" || fail "the unsent answer is not listed"
tm send-keys -t demo Escape
gone "Marked messages"

# Netcall, Single: aiosmtpd gets the answer.
netcallnow
waituntil 60 test -s "$work/smtp/0001.eml" || fail "aiosmtpd got no mail"
waituntil 30 test ! -e "$buf" || fail "the outgoing buffer stayed"
sed -n 2p "$work/smtp/0001.env" | grep -qxF "ann@peer.example" || fail "envelope recipient: $(cat "$work/smtp/0001.env")"
"$py" - "$work/smtp/0001.eml" <<'PY' || fail "the mail aiosmtpd got"
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], "rb"), policy=email.policy.default)
assert m["Subject"] == "Re: Lunch on Friday", m["Subject"]
assert m["To"].addresses[0].addr_spec == "ann@peer.example", m["To"]
assert m["In-Reply-To"] == "<m1@peer.example>", m["In-Reply-To"]
# A mail answer names its reference in In-Reply-To (References are news').
assert m["References"] is None or "<m1@peer.example>" in m["References"].split(), m["References"]
body = m.get_content()
lines = [l.rstrip() for l in body.splitlines()]
assert "Noon suits me." in lines, body
assert any(l.startswith(">") and l.endswith("Shall we meet at noon?") for l in lines), body
assert any(l.startswith(">") and l.endswith("The usual place.") for l in lines), body
PY
[ ! -e "$work/smtp/0002.eml" ] || fail "more than the one answer went out"

# The unsent mark is gone.
unsentlist
waitlong "There are no unsent messages."
tm send-keys -t demo Escape
gone "There are no unsent messages."
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "IMAP journey: three mails fetched and flagged after the import, one answered with its quote and reference, sent through SMTP: all checks passed"
