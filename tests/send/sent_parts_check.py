#!/usr/bin/env python3
"""Reads the mail or article with the given subject that `dunrik Torvik -zu`
wrote into SPOOLDIR with Python's email package (policy=default), and checks that it
may travel as it stands: no parser defects, no bare CR, no line longer than 998
characters, no 8-bit byte outside a part declared 8bit or binary, no 8-bit
byte in a header.

usage: sent_parts_check.py SPOOLDIR SUBJECT OUT
writes one line per leaf part to OUT, tab-separated: the transfer
encoding, the file name and the text as Python decodes it in its declared
charset (as UTF-8, line ends as LF, "\\n" escaped). Exit code 0 when sound.
"""
import email
import email.policy
import glob
import os
import re
import sys

spool, subject, out = sys.argv[1:4]
mails = []
for name in glob.glob(os.path.join(spool, "D*")):
    data = open(name, "rb").read()
    raws = []
    if data.startswith(b"#! rnews "):
        pos = 0
        while pos < len(data):
            nl = data.index(b"\n", pos)
            n = int(data[pos + 9:nl])
            raws.append(data[nl + 1:nl + 1 + n])
            pos = nl + 1 + n
    elif data.startswith(b"From "):
        raws.append(data[data.index(b"\n") + 1:])
    else:
        raws.append(data)
    for raw in raws:
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        if msg["Subject"] == subject:
            mails.append((raw, msg))
if len(mails) != 1:
    sys.exit("%d mails with the subject %r" % (len(mails), subject))
raw, msg = mails[0]
failures = []
# A CR stands only before an LF: a bare one is no line end in a mail.
if re.search(rb"\r(?!\n)", raw):
    failures.append("a bare CR")
for n, line in enumerate(raw.split(b"\n")):
    if len(line) > 998:
        failures.append("line %d holds %d characters" % (n + 1, len(line)))
# Header lines (the message's, and the parts' Content- lines with their
# folded continuations) are 7-bit.
head = raw.split(b"\n\n", 1)[0]
if any(b > 127 for b in head):
    failures.append("8-bit bytes in the header")
folded = False
for line in raw.splitlines():
    if re.match(rb"(?i)content-[a-z-]+:", line) or (folded and line[:1] in (b" ", b"\t")):
        folded = True
        if any(b > 127 for b in line):
            failures.append("8-bit header line %r" % line[:60])
    else:
        folded = False
lines = []
for part in msg.walk():
    failures += ["defect %r" % d for d in part.defects]
    if part.is_multipart():
        continue
    cte = (part["Content-Transfer-Encoding"] or "7bit").strip().lower()
    if cte not in ("8bit", "binary") and any(ord(c) > 127 for c in part.get_payload(decode=False)):
        failures.append("%s part with 8-bit bytes" % cte)
    text = part.get_content() if part.get_content_maintype() == "text" else ""
    text = text.replace("\r\n", "\n").replace("\n", "\\n")
    lines.append("%s\t%s\t%s" % (cte, part.get_filename() or "", text))
open(out, "w", encoding="utf-8").write("\n".join(lines) + "\n")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
