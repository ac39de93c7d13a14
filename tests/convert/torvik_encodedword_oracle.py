#!/usr/bin/env python3
"""Checks the converter's encoded words with Python's email.header.

Reads a file of lines "input-hex TAB output" and checks that
decode_header(output) gives the input bytes (ISO-8859-1). Exit status 1 on
a difference.
"""
import email.header
import sys


def decoded(text):
    parts = email.header.decode_header(text)
    out = b""
    for data, charset in parts:
        if isinstance(data, str):
            out += data.encode("latin-1")
        else:
            if charset not in (None, "iso-8859-1"):
                raise ValueError("charset " + str(charset))
            out += data
    return out


def main(path):
    bad = 0
    count = 0
    with open(path, "rb") as f:
        for line in f:
            line = line.rstrip(b"\n")
            hexin, output = line.split(b"\t", 1)
            want = bytes.fromhex(hexin.decode("ascii"))
            text = output.decode("latin-1")
            count += 1
            try:
                got = decoded(text)
            except Exception as e:  # noqa: BLE001
                got = repr(e).encode()
            if got != want or any(len(w) > 75 for w in text.split(" ") if w.startswith("=?")):
                bad += 1
                print("differs: %r -> %r -> %r" % (want, text, got))
    print("%d encoded words checked, %d bad" % (count, bad))
    return 1 if bad or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
