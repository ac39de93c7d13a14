#!/usr/bin/env python3
"""Writes the index keys of a table of message ids, computed with Python's
zlib (independent of our code), to standard output.

Each line: the id, a tab, and its key as a signed decimal number. The key
is the own 32-bit checksum (data bits shifted in at bit 31, register 0, no
inversions) of the id whose part after the first "@" is upper-cased
(ASCII letters only).
"""
import sys
import zlib

MASK = 0xFFFFFFFF

IDS = [
    "abc@example.org",
    "abc@EXAMPLE.ORG",
    "ABC@example.org",
    "no-at-sign",
    "",
    "a@b",
    "x1@y.z",
    "12345.67@mailer.example.net",
    "<bracketed@host.example>",
    "two@at@signs.example",
    "Umlaut\xe4@Host.Example",
    "very.long.local.part.with.many.dots.and.digits.0123456789@news.server.example.com",
    "@leading.example",
    "trailing@",
]


def own32(data: bytes) -> int:
    if len(data) < 4:
        return int.from_bytes(data, "little") << (8 * (4 - len(data)))
    head = ~zlib.crc32(data[:-4], MASK) & MASK
    return head ^ int.from_bytes(data[-4:], "little")


def key(msgid: str) -> int:
    raw = msgid.encode("latin-1")
    at = raw.find(b"@")
    if at >= 0:
        tail = bytes(c - 32 if 0x61 <= c <= 0x7A else c for c in raw[at + 1:])
        raw = raw[:at + 1] + tail
    v = own32(raw)
    return v - (1 << 32) if v & 0x80000000 else v


def main() -> None:
    # The ids are bytes of the program's charset; written as such.
    for msgid in IDS:
        sys.stdout.buffer.write(f"{msgid}\t{key(msgid)}\n".encode("latin-1"))


if __name__ == "__main__":
    main()
