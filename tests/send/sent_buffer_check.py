#!/usr/bin/env python3
"""Parses what `dunrik Torvik -zu` made of an outgoing buffer with Python's
email package: every article of the rnews batches and every mail file.

usage: sent_buffer_check.py SPOOLDIR SUBJECT...
Exit 0 when every message parses without defects and the subjects found
are exactly the ones given (in any order); else the problems on stdout.
"""
import email
import email.policy
import glob
import os
import re
import sys

spool, want = sys.argv[1], sorted(sys.argv[2:])
problems, subjects = [], []


def parse(raw, what):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    defects = list(msg.defects)
    for part in msg.walk():
        defects += list(part.defects)
        for _, v in part.items():
            defects += list(getattr(v, "defects", []))
    if defects:
        problems.append("%s: defects %r" % (what, defects))
    if msg["Message-ID"] is None or msg["From"] is None or msg["Date"] is None:
        problems.append("%s: Message-ID, From or Date missing" % what)
    subjects.append(str(msg["Subject"]))


for name in sorted(glob.glob(os.path.join(spool, "D*"))):
    with open(name, "rb") as f:
        data = f.read()
    if data.startswith(b"#! rnews"):
        pos = 0
        while pos < len(data):
            m = re.match(rb"#! rnews (\d+)\n", data[pos:])
            if not m:
                problems.append("%s: no rnews line at %d" % (name, pos))
                break
            n = int(m.group(1))
            pos += m.end()
            parse(data[pos:pos + n], "%s@%d" % (name, pos))
            pos += n
    elif data.startswith(b"From ") or b"\nSubject:" in data or data.startswith(b"Subject:"):
        parse(data, name)

if sorted(subjects) != want:
    problems.append("subjects %r, expected %r" % (sorted(subjects), want))
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
