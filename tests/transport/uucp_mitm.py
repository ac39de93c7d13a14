#!/usr/bin/env python3
"""A noisy line between two descriptors (pty ends): copies bytes both ways
and damages one byte in every EVERY bytes of each direction (the byte is
XORed with 0x55); with DROP, the byte at every multiple of DROP is also
lost. Runs until either side closes or it is killed; on exit it prints
how many bytes it passed and damaged per direction to stderr.

    uucp_mitm.py FD_A FD_B [EVERY [DROP]]   (EVERY defaults to 10240)
"""
import os
import select
import sys


def main():
    a, b = int(sys.argv[1]), int(sys.argv[2])
    every = int(sys.argv[3]) if len(sys.argv) > 3 else 10240
    drop = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    # per direction: bytes passed, bytes damaged
    count = {a: 0, b: 0}
    flipped = {a: 0, b: 0}
    peer = {a: b, b: a}
    pending = {a: b"", b: b""}  # read from the key, not yet written on
    try:
        while True:
            want_read = [fd for fd in (a, b) if not pending[fd]]
            want_write = [peer[fd] for fd in (a, b) if pending[fd]]
            r, w, _ = select.select(want_read, want_write, [], 5.0)
            for fd in r:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    return
                if not data:
                    return
                buf = bytearray(data)
                start = count[fd]
                # the byte at every multiple of EVERY (counted from 1) is damaged
                first = (start // every + 1) * every - 1
                for pos in range(first, start + len(buf), every):
                    buf[pos - start] ^= 0x55
                    flipped[fd] += 1
                if drop:
                    lost = range((start // drop + 1) * drop - 1, start + len(buf), drop)
                    for pos in reversed(lost):
                        del buf[pos - start]
                        flipped[fd] += 1
                count[fd] += len(data)
                pending[fd] = bytes(buf)
            for fd in (a, b):
                if pending[fd] and peer[fd] in w:
                    try:
                        n = os.write(peer[fd], pending[fd])
                    except OSError:
                        return
                    pending[fd] = pending[fd][n:]
    finally:
        sys.stderr.write(
            f"mitm: {count[a]} bytes a->b ({flipped[a]} damaged), "
            f"{count[b]} bytes b->a ({flipped[b]} damaged)\n")


if __name__ == "__main__":
    main()
