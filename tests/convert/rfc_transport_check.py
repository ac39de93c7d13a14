#!/usr/bin/env python3
"""Checks that a mail or article file may travel as it stands, with Python's
email package (policy=default): no line longer than 998 characters, every
byte 7-bit unless a part declares 8bit or binary, and no parser defects.
An envelope line "From " at the start is skipped.

usage: rfc_transport_check.py MSG OUT
writes the decoded body of the first text part to OUT and its transfer
encoding as the first line of standard output. Exit code 0 when sound.
"""
import email
import email.policy
import sys

raw = open(sys.argv[1], "rb").read()
if raw.startswith(b"From "):
    raw = raw[raw.index(b"\n") + 1:]
failures = []
for n, line in enumerate(raw.splitlines()):
    if len(line) > 998:
        failures.append("line %d holds %d characters" % (n + 1, len(line)))
msg = email.message_from_bytes(raw, policy=email.policy.default)
text = None
for part in msg.walk():
    failures += ["defect %r" % d for d in part.defects]
    if part.is_multipart():
        continue
    cte = (part["Content-Transfer-Encoding"] or "7bit").strip().lower()
    payload = part.get_payload(decode=False)
    if cte not in ("8bit", "binary") and any(ord(c) > 127 for c in payload):
        failures.append("%s part with 8-bit bytes" % cte)
    if text is None and part.get_content_maintype() == "text":
        text = (cte, part.get_payload(decode=True))
if text is None:
    failures.append("no text part")
else:
    open(sys.argv[2], "wb").write(text[1])
    print(text[0])
for f in failures:
    print(f, file=sys.stderr)
sys.exit(1 if failures else 0)
