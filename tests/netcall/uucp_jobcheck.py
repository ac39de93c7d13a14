#!/usr/bin/env python3
"""Parses what the stub rmail and rnews of the UUCP far end recorded.

Arguments: the recorded files ("rmail.*" hold one mail, "rnews.*" an rnews
batch of "#! rnews <length>" articles). Every message is parsed with
Python's email package; one line per message goes to standard output:
"mail <To>" or "news <Newsgroups>", and "defects <file>: ..." when the
parser found any. Exit code 1 when any message had defects.
"""
import email
import email.policy
import os
import sys


def parse(data, name, kind):
    msg = email.message_from_bytes(data, policy=email.policy.default)
    bad = list(msg.defects)
    for part in msg.walk():
        bad += [d for d in part.defects if d not in bad]
    field = msg["To"] if kind == "mail" else msg["Newsgroups"]
    print(kind, field, msg["Subject"])
    if bad:
        print("defects", name, bad)
    return not bad


def batch(data, name):
    ok = True
    pos = 0
    while pos < len(data):
        eol = data.index(b"\n", pos)
        head = data[pos:eol].split()
        if len(head) != 3 or head[:2] != [b"#!", b"rnews"]:
            print("defects", name, "not an rnews batch line:", data[pos:eol])
            return False
        size = int(head[2])
        article = data[eol + 1:eol + 1 + size]
        if len(article) != size:
            print("defects", name, "short article")
            return False
        ok = parse(article, name, "news") and ok
        pos = eol + 1 + size
    return ok


def main():
    ok = True
    for fn in sys.argv[1:]:
        with open(fn, "rb") as f:
            data = f.read()
        if os.path.basename(fn).startswith("rnews"):
            ok = batch(data, fn) and ok
        else:
            ok = parse(data, fn, "mail") and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
