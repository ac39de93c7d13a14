#!/usr/bin/env bash
# Forward with editing of a multipart mail, on a real terminal (tmux,
# UTF-8, 80x25, English): the editor opens on the forward template's lines
# and the mail's text; a line is added and the mail sent. The outgoing
# buffer, converted by `dunrik Torvik -zu`, holds a multipart mail whose
# text part, as Python's email package reads it, has the template lines,
# the forwarded text and the added line; the attachment arrives unchanged.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram forwardmp

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
body = (b"This is a multi-part message in MIME format.\r\n"
        b"--b1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        b"Here are the minutes, Gr=C3=BC=C3=9Fe.\r\n"
        b"--b1\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
        b"Content-Disposition: attachment; filename=\"minutes.bin\"\r\n\r\n"
        b"AAEC/3NvbWUgYnl0ZXM=\r\n--b1--\r\n")
msg("/DUNRIK/TALK", "maja@example.org", "Greeting", "20261205110000", "g1@example.org", "Hi.\r\n")
msg("/DUNRIK/TALK", "maja@example.org", "Minutes", "20261205120000", "m1@example.org", body,
    ["TYP: MIME", "MIME-Version: 1.0", "U-Content-Type: multipart/mixed; boundary=\"b1\""])
write()
PY

home="$work/home"
mkdir -p "$home"
printf '## Original message\r\n\r\n' > "$home/WEITER.DWS"
firststart "$work/FIX.ZER" "/DUNRIK/TALK"
ontoboard "/DUNRIK/TALK"
tm send-keys -t demo Enter
waitfor "Minutes"
ontomessage "Minutes"

# Message > Forward > Edit, to the board typed in.
forwardedit "/DUNRIK/TALK"
waitfor "Subject: Minutes"
waitfor "## Original message"
waitfor "Here are the minutes, Grüße."
tm send-keys -t demo C-End Enter
tm send-keys -t demo -l "Forwarded with a note."
savesend

buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer"
torvikzu "$buf"
zbuffer "$work/spool" <<'PY'
import sys
from spool import mails
mails = mails(sys.argv[1], "Minutes")
if len(mails) != 1:
    sys.exit("FAIL: %d articles" % len(mails))
m = mails[0]
if m.get_content_type() != "multipart/mixed" or m.defects:
    sys.exit("FAIL: not a sound multipart: %s %s" % (m.get_content_type(), m.defects))
parts = list(m.iter_parts())
if [(p.get_content_type(), p.get_filename()) for p in parts] != [("text/plain", None),
                                                                  ("application/octet-stream", "minutes.bin")]:
    sys.exit("FAIL: parts %s" % [(p.get_content_type(), p.get_filename()) for p in parts])
text = parts[0].get_content().replace("\r\n", "\n")
want = ["## Original message", "Here are the minutes, Grüße.", "Forwarded with a note."]
if [l for l in text.split("\n") if l] != want:
    sys.exit("FAIL: text part %r" % text)
if parts[1].get_payload(decode=True) != b"\x00\x01\x02\xffsome bytes":
    sys.exit("FAIL: attachment %r" % parts[1].get_payload(decode=True))
print("OK")
PY
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "forward with editing of a multipart mail: all checks passed"
