#!/usr/bin/env python3
"""Parses a message body we wrote with Python's email package.

Usage: mime_body_oracle.py DIR

DIR/message.eml is a whole message (header lines, multipart body). For each
leaf part K (counted from 0) the script writes the decoded payload to
DIR/out_K.bin and a line to DIR/parts.txt:
  content-type TAB charset TAB filename TAB transfer-encoding
Defects the parser found go to DIR/defects.txt (empty when there are none).
"""
import email
import email.policy
import os
import sys


def main():
    d = sys.argv[1]
    with open(os.path.join(d, "message.eml"), "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.compat32)
    defects = [f"message: {x!r}" for x in msg.defects]
    lines = []
    k = 0
    for part in msg.walk():
        if part.is_multipart():
            continue
        defects += [f"part {k}: {x!r}" for x in part.defects]
        payload = part.get_payload(decode=True) or b""
        with open(os.path.join(d, f"out_{k}.bin"), "wb") as f:
            f.write(payload)
        lines.append("\t".join([
            part.get_content_type(),
            part.get_content_charset() or "",
            part.get_filename() or "",
            (part.get("Content-Transfer-Encoding") or "").lower(),
        ]))
        k += 1
    with open(os.path.join(d, "parts.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(d, "defects.txt"), "w") as f:
        f.write("\n".join(defects))


if __name__ == "__main__":
    main()
