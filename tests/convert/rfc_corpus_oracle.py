#!/usr/bin/env python3
"""Reads every msg_*.txt of Python's email test data with Python's parser.

Usage: rfc_corpus_oracle.py DATADIR
Prints one line per message, fields separated by tabs:
  file name, 1 when the parser found no defect (else 0), sender address,
  subject, message id, date as seconds since 1970 (UTC).
Texts are hexadecimal bytes: the subject in code page 437 with runs of
white space made one blank, the others in ASCII. A field the comparison
must skip (a repeated or unparseable header, a subject outside code page
437) is "*".
"""
import calendar
import email
import email.policy
import glob
import os
import sys


def hx(text):
    return text.encode("ascii").hex() if text else ""


def single(msg, name):
    values = msg.get_all(name) or []
    return values[0] if len(values) == 1 else None


def read(path):
    with open(path, "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    clean = not msg.defects
    fields = {}

    values = msg.get_all("From") or []
    if not values:
        fields["from"] = hx("Unknown@Sender")
    else:
        h = values[-1]
        clean = clean and not h.defects
        fields["from"] = hx(h.addresses[0].addr_spec) if len(h.addresses) == 1 else "*"

    h = single(msg, "Subject")
    if h is None:
        fields["subject"] = "*" if msg.get_all("Subject") else ""
    else:
        clean = clean and not h.defects
        try:
            fields["subject"] = " ".join(str(h).split()).encode("cp437").hex()
        except UnicodeEncodeError:
            fields["subject"] = "*"

    h = single(msg, "Message-ID")
    if h is None:
        fields["msgid"] = "*" if msg.get_all("Message-ID") else ""
    else:
        clean = clean and not h.defects
        mid = str(h).strip()
        if mid.startswith("<"):
            mid = mid[1:]
        if mid.endswith(">"):
            mid = mid[:-1]
        fields["msgid"] = hx(mid)

    h = single(msg, "Date")
    fields["date"] = "*"
    if h is not None:
        clean = clean and not h.defects
        if h.datetime is not None:
            d = h.datetime
            secs = calendar.timegm(d.utctimetuple()) if d.tzinfo else calendar.timegm(d.timetuple())
            fields["date"] = str(secs)
    return clean, fields


def main():
    for path in sorted(glob.glob(os.path.join(sys.argv[1], "msg_*.txt"))):
        try:
            clean, f = read(path)
        except Exception:  # a message Python itself cannot take counts as defective
            clean, f = False, {"from": "*", "subject": "*", "msgid": "*", "date": "*"}
        print("\t".join([os.path.basename(path), "1" if clean else "0", f["from"], f["subject"], f["msgid"],
                         f["date"]]))


main()
