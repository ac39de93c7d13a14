#!/usr/bin/env bash
# Forward with editing of real multipart/mixed mails whose text is a
# multipart/alternative (plain text first, then HTML; the second with an
# HTML part that holds its picture; the third a multipart/related of the
# alternative and the HTML's pictures, as mail programs send a mail with
# pictures in its text) and that carry PNG pictures or a PDF, built by
# Python's email package, on a real terminal (tmux, UTF-8, 80x25), in
# English and in German (a fourth is the multipart/related itself, without
# attachment): the editor shows the template line and the mail's
# plain text; a line is added and the mail sent. Converted by `dunrik
# Torvik -zu` and read by Python: one text part with the template line,
# the text and the new line, no HTML alternative and none of its
# pictures, and the attachment byte for byte.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram forwardalt

zbuffer "$work/FIX.ZER" <<'PY'
from email.message import EmailMessage
from email import policy
from zbuffer import msg, write

png = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c63f8cfc0f01f0005000201a1e5f6e2"
                    "0000000049454e44ae426082")

def zc(m, subject, mid):
    raw = m.as_bytes(policy=policy.SMTP)
    body = raw.split(b"\r\n\r\n", 1)[1]
    ctype = 'multipart/mixed; boundary="%s"' % m.get_boundary()
    msg("/DUNRIK/TALK", "maja@example.org", subject, "20261205120000", mid, body,
        ["TYP: MIME", "MIME-Version: 1.0", "U-Content-Type: " + ctype])

photos = EmailMessage()
photos["Subject"] = "Photos"
photos.set_content("Here are the photos, Grüße.\n")
photos.add_alternative("<p>Here are the photos, Grüße.</p>\n", subtype="html")
photos.add_attachment(png, maintype="image", subtype="png", filename="dot.png")
zc(photos, "Photos", "p1@example.org")

plan = EmailMessage()
plan["Subject"] = "Plan"
plan.set_content("Der Plan für morgen.\n")
plan.add_alternative('<p>Der Plan für morgen.</p><img src="cid:map">\n', subtype="html")
plan.get_payload()[1].add_related(png, maintype="image", subtype="png", cid="<map>")
plan.add_attachment(png, maintype="image", subtype="png", filename="plan.png")
zc(plan, "Plan", "p2@example.org")

def related(plain, html):
    """A multipart/related of the alternative of plain and html and the
    two pictures the HTML shows."""
    alt = EmailMessage()
    alt.set_content(plain)
    alt.add_alternative(html, subtype="html")
    rel = EmailMessage()
    rel.make_related()
    rel.attach(alt)
    for cid in ("<logo>", "<sign>"):
        img = EmailMessage()
        img.set_content(png, maintype="image", subtype="png", cid=cid, disposition="inline")
        rel.attach(img)
    return rel

report = EmailMessage()
report["Subject"] = "Report"
report.make_mixed()
report.attach(related("The report is attached, Grüße.\n", '<p>The report.</p><img src="cid:logo">\n'))
pdf = EmailMessage()
pdf.set_content(b"%PDF-1.4\n%\xe2\xe3\n1 0 obj<<>>endobj\n%%EOF\n", maintype="application", subtype="pdf",
                filename="report.pdf")
report.attach(pdf)
zc(report, "Report", "p3@example.org")

# The same text with its pictures, nothing attached: the mail itself is
# the multipart/related.
card = related("A card for you.\n", '<p>A card for you.</p><img src="cid:sign">\n')
raw = card.as_bytes(policy=policy.SMTP)
msg("/DUNRIK/TALK", "maja@example.org", "Card", "20261205120000", "p4@example.org", raw.split(b"\r\n\r\n", 1)[1],
    ["TYP: MIME", "MIME-Version: 1.0", 'U-Content-Type: multipart/related; boundary="%s"' % card.get_boundary()])
write()
PY

# forward LANG SUBJECT TEXT FILE: in a fresh home, Message > Forward > Edit
# of the message SUBJECT to the board typed in; TEXT must stand in the
# editor; the sent mail is checked (FILE the attachment it carries, "-"
# none).
forward() {
  local lang=$1 subject=$2 text=$3 file=$4
  home="$work/home-$subject"
  mkdir -p "$home"
  printf '## Original message\r\n\r\n' > "$home/WEITER.DWS"
  if [ "$lang" = d ]; then
    w_subject="Betreff"; w_save="Speichern?"; w_senddialog="Abbruch"
  else
    unset w_subject w_save w_senddialog
  fi
  firststart "$work/FIX.ZER" "/DUNRIK/TALK" "$lang" "$(notice "$lang")" "$home"
  ontoboard "/DUNRIK/TALK"
  tm send-keys -t demo Enter
  waitfor "$subject"
  ontomessage " $subject"
  forwardedit "/DUNRIK/TALK" "$lang"
  waitfor "${w_subject:-Subject}: $subject"
  waitfor "## Original message"
  waitfor "$text"
  tm send-keys -t demo C-End Enter
  tm send-keys -t demo -l "Passed on ($lang)."
  savesend

  local buf
  buf=$(outbuffer)
  [ -n "$buf" ] || fail "no outgoing buffer"
  rm -rf "$work/spool"
  torvikzu "$buf"
  zbuffer "$work/spool" "$subject" "$text" "$file" "$lang" <<'PY'
import sys
from spool import mails
spool, subject, text, fname, lang = sys.argv[1:6]
png = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c63f8cfc0f01f0005000201a1e5f6e2"
                    "0000000049454e44ae426082")
pdf = b"%PDF-1.4\n%\xe2\xe3\n1 0 obj<<>>endobj\n%%EOF\n"
kind, data = ("application/pdf", pdf) if fname.endswith(".pdf") else ("image/png", png)
want_types = ["text/plain"] if fname == "-" else ["text/plain", kind]
found = mails(spool, subject)
if len(found) != 1:
    sys.exit("FAIL: %d mails" % len(found))
m = found[0]
if m.defects:
    sys.exit("FAIL: defects %s" % m.defects)
leaves = [p for p in m.walk() if not p.is_multipart()]
types = [p.get_content_type() for p in leaves]
if types != want_types:
    sys.exit("FAIL: parts %s" % types)
body = leaves[0].get_content().replace("\r\n", "\n")
want = ["## Original message", text, "Passed on (%s)." % lang]
if [l for l in body.split("\n") if l] != want:
    sys.exit("FAIL: text part %r" % body)
if fname != "-" and (leaves[1].get_filename() != fname or leaves[1].get_payload(decode=True) != data):
    sys.exit("FAIL: attachment %s" % leaves[1].get_filename())
print("OK")
PY
  tm send-keys -t demo Escape
  sleep 0.3
  quitprogram
}

forward e "Photos" "Here are the photos, Grüße." "dot.png"
forward d "Plan" "Der Plan für morgen." "plan.png"
forward e "Report" "The report is attached, Grüße." "report.pdf"
forward d "Card" "A card for you." "-"
echo "forward with editing of a mail with a plain text alternative: all checks passed"
