#!/usr/bin/env python3
"""Holds our MIME codecs against Python's and qprint's.

Called by the MIME oracle test with a work directory holding, for each case
K, the input in_K.bin and our encodings of it (b64_K.txt, qpt_K.txt text
mode, qpb_K.txt binary mode, uu_K.txt: one uuencoded line per 45 bytes).
Checks that Python (and `qprint -d`) decode ours to the input, that our
quoted-printable lines are at most 76 characters and our uu lines equal
binascii.b2a_uu. Writes, for the test to decode with ours, Python's base64
(pyb64_K.txt, in lines) and quoted-printable (pyqp_K.txt, of the input
without CRs), and
encoded-word headers with what email.header.decode_header makes of them
(ew_K.txt, ew_K.expected, UTF-8).

Usage: mime_oracle.py DIR COUNT SEED
"""
import base64
import binascii
import os
import quopri
import random
import shutil
import subprocess
import sys
from email.header import decode_header


def read(d, name):
    with open(os.path.join(d, name), "rb") as f:
        return f.read()


def write(d, name, data):
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def qprint_decode(data):
    return subprocess.run(["qprint", "-d"], input=data, stdout=subprocess.PIPE, check=True).stdout


def check_case(d, k, errors, have_qprint):
    data = read(d, f"in_{k}.bin")

    def fail(what):
        errors.append(f"case {k} (length {len(data)}): {what}")

    if base64.b64decode(read(d, f"b64_{k}.txt")) != data:
        fail("Python's base64 decoder does not give the input back")

    for mode in ("qpt", "qpb"):
        ours = read(d, f"{mode}_{k}.txt")
        lines = ours.split(b"\r\n")
        if any(len(line) > 76 for line in lines):
            fail(f"{mode}: a line longer than 76 characters")
        if any(b"\n" in line or b"\r" in line for line in lines):
            fail(f"{mode}: a bare CR or LF in the output")
        if quopri.decodestring(ours) != data:
            fail(f"{mode}: quopri does not give the input back")
        if mode == "qpb" and b"\r\n" in ours.replace(b"=\r\n", b""):
            fail("qpb: a hard line break in binary mode")
        if have_qprint:
            # qprint writes hard line breaks as LF.
            want = data.replace(b"\r\n", b"\n") if mode == "qpt" else data
            if qprint_decode(ours) != want:
                fail(f"{mode}: qprint -d does not give the input back")

    want_uu = [binascii.b2a_uu(data[i:i + 45], backtick=True)[:-1] for i in range(0, len(data), 45)]
    got_uu = read(d, f"uu_{k}.txt").split(b"\n") if data else []
    if got_uu != want_uu:
        fail("uu lines differ from binascii.b2a_uu")

    write(d, f"pyb64_{k}.txt", base64.encodebytes(data))
    # Python's quoted-printable of the data without CRs: its line breaks are
    # LF, and it writes CRs next to them in ways of its own.
    write(d, f"pyqp_{k}.txt", quopri.encodestring(data.replace(b"\r", b"")))


# Charsets for encoded words, each with the bytes whose characters Python
# and our tables agree on (no controls, no bytes a code page leaves free).
EIGHT_BIT = {
    "iso-8859-1": list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)),
    "iso-8859-15": list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)),
    "iso-8859-2": list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)),
    "windows-1252": [b for b in list(range(0x20, 0x7F)) + list(range(0x80, 0x100))
                     if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)],
}
UTF8_RANGES = [(0x20, 0x7E), (0xA0, 0x24F), (0x370, 0x4FF), (0x4E00, 0x4FFF), (0x1F600, 0x1F64F)]


def random_text(rng, charset):
    n = rng.randint(0, 20)
    if charset == "utf-8":
        chars = []
        for _ in range(n):
            lo, hi = rng.choice(UTF8_RANGES)
            chars.append(chr(rng.randint(lo, hi)))
        return "".join(chars)
    return bytes(rng.choice(EIGHT_BIT[charset]) for _ in range(n)).decode(charset)


def q_encode(rng, raw):
    safe = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!*+-/"
    out = []
    for b in raw:
        if b == 0x20:
            out.append("_")
        elif b in safe:
            out.append(chr(b))
        else:
            h = f"={b:02X}"
            out.append("=" + h[1:].lower() if rng.random() < 0.2 else h)
    return "".join(out)


def make_word(rng):
    charset = rng.choice(["utf-8"] * 3 + sorted(EIGHT_BIT))
    text = random_text(rng, charset)
    raw = text.encode(charset)
    name = charset.upper() if rng.random() < 0.3 else charset
    if rng.random() < 0.5:
        enc = rng.choice("Bb")
        body = base64.b64encode(raw).decode("ascii")
    else:
        enc = rng.choice("Qq")
        body = q_encode(rng, raw)
    return f"=?{name}?{enc}?{body}?="


def make_headers(d, count, rng):
    for k in range(count):
        parts = []
        if rng.random() < 0.5:
            parts.append(rng.choice(["Re:", "Subject", "a-b", "[list]"]) + " ")
        for i in range(rng.randint(1, 4)):
            if i:
                parts.append(rng.choice([" ", "  ", "\r\n ", "\r\n  "]))
            parts.append(make_word(rng))
        if rng.random() < 0.5:
            parts.append(rng.choice([" tail", " (x)", ", y"]))
        header = "".join(parts)
        expected = "".join(p.decode(cs or "ascii") if isinstance(p, bytes) else p
                           for p, cs in decode_header(header))
        write(d, f"ew_{k}.txt", header.encode("ascii"))
        write(d, f"ew_{k}.expected", expected.encode("utf-8"))


def main():
    d, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    have_qprint = shutil.which("qprint") is not None
    errors = [] if have_qprint else ["qprint is not installed (scripts/setup installs it)"]
    for k in range(count):
        check_case(d, k, errors, have_qprint)
    make_headers(d, count * 5, random.Random(seed))
    for e in errors[:30]:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
