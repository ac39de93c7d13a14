#!/usr/bin/env python3
"""Writes test vectors for the checksums, computed with Python's binascii
and zlib (independent of our code), to standard output.

Each line: data (hex, "-" when empty), then in hex
  crc16block  (CRC-16/XMODEM, binascii.crc_hqx)
  _crc16      (register 0, no closing zero steps)
  crc16strdw  (_crc16 over a length byte and the data; "-" beyond 255 bytes)
  crc32       (standard CRC-32, zlib.crc32)
  own32       (the own 32-bit checksum: data bits shifted in at bit 31,
               register 0, no inversions)

The un-augmented forms follow from the augmented ones: a checksum without
the closing zero steps is the augmented checksum of all but the last
bytes xored with those bytes (two for CRC-16, big-endian; four for the
reflected 32-bit form, little-endian).
"""
import binascii
import random
import sys
import zlib

MASK = 0xFFFFFFFF


def crc16_raw(data: bytes) -> int:
    if len(data) < 2:
        return int.from_bytes(data, "big")
    return binascii.crc_hqx(data[:-2], 0) ^ int.from_bytes(data[-2:], "big")


def own32(data: bytes) -> int:
    if len(data) < 4:
        return int.from_bytes(data, "little") << (8 * (4 - len(data)))
    # Register started at 0, no final inversion, in zlib's terms.
    head = ~zlib.crc32(data[:-4], MASK) & MASK
    return head ^ int.from_bytes(data[-4:], "little")


def main() -> None:
    rng = random.Random(20261214)
    inputs = [b"", b"a", b"abc", b"123456789", b"\x00\x00\x00\x00\x00", b"\xff" * 7]
    for _ in range(300):
        n = rng.choice([rng.randrange(0, 8), rng.randrange(0, 64), rng.randrange(0, 600)])
        inputs.append(bytes(rng.randrange(256) for _ in range(n)))
    for data in inputs:
        dw = "-" if len(data) > 255 else "%04X" % crc16_raw(bytes([len(data)]) + data)
        print("%s %04X %04X %s %08X %08X" % (
            data.hex() or "-", binascii.crc_hqx(data, 0), crc16_raw(data), dw,
            zlib.crc32(data) & MASK, own32(data)))


if __name__ == "__main__":
    main()
