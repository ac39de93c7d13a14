#!/usr/bin/env python3
"""A server's side of a login dialogue on the line (standard input and
output), for the login-script tests.

Steps come as arguments, each "KIND:TEXT":
  send:TEXT     sends TEXT (\\r, \\n, \\x1b style escapes allowed)
  expect:TEXT   reads until what came in ends with TEXT
  sleep:SECONDS waits
Everything that comes in is appended to the record file (--record) as it
arrives. After the last step the peer goes on recording until the line
closes or --max-real seconds have passed since its start.
"""
import argparse
import os
import select
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--record", required=True)
    ap.add_argument("--max-real", type=float, default=20.0)
    ap.add_argument("steps", nargs="*")
    a = ap.parse_args()
    start = time.monotonic()
    fd_in, fd_out = 0, 1
    rec = open(a.record, "ab", buffering=0)
    seen = b""

    def left():
        return a.max_real - (time.monotonic() - start)

    def readsome(timeout):
        nonlocal seen
        r, _, _ = select.select([fd_in], [], [], max(0.0, timeout))
        if not r:
            return True
        try:
            data = os.read(fd_in, 4096)
        except OSError:
            return False
        if not data:
            return False
        rec.write(data)
        seen += data
        return True

    for step in a.steps:
        kind, _, text = step.partition(":")
        data = text.encode("latin-1").decode("unicode_escape").encode("latin-1")
        if kind == "send":
            os.write(fd_out, data)
        elif kind == "sleep":
            end = time.monotonic() + float(text)
            while time.monotonic() < end and left() > 0:
                if not readsome(end - time.monotonic()):
                    return
        elif kind == "expect":
            seen = b""
            while not seen.endswith(data):
                if left() <= 0 or not readsome(min(0.2, left())):
                    return
    while left() > 0:
        if not readsome(min(0.2, left())):
            return


if __name__ == "__main__":
    sys.exit(main())
