#!/usr/bin/env python3
"""A ZConnect box on the line (standard input and output) for the netcall
tests: answers the modem commands (OK, and CONNECT to a dial), asks for
user name and password (and echoes the password back, as a careless box
would), takes the point's identification and answers ACK (or NAK with
--nak), then runs lrzsz: rz takes the point's upload into the current
directory, sz sends the box's packet (--packet); --cut-upload hangs up
as the upload begins instead, --cut-after N once rz has had N bytes of
it. --hold MOMENT stops the call around rz's confirmation of the upload
and touches the file --reached, for the point to be killed there:
"confirm" holds rz's confirmation (its ZRINIT after the file) back,
"confirmed" passes it and holds rz's answer to the point's closing ZFIN, "rzdone" holds once rz
ended OK; the box then waits for the line to end. What it saw goes as
"key=value" lines into --record. Everything is bounded by --max-real.
"""
import argparse
import os
import select
import signal
import subprocess
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--record", required=True)
    ap.add_argument("--packet", required=True)
    ap.add_argument("--password", default="secret")
    ap.add_argument("--nak", action="store_true")
    ap.add_argument("--cut-upload", action="store_true")
    ap.add_argument("--cut-after", type=int, default=0)
    ap.add_argument("--max-real", type=int, default=60)
    ap.add_argument("--hold", choices=["confirm", "confirmed", "rzdone"])
    ap.add_argument("--reached")
    a = ap.parse_args()
    signal.alarm(a.max_real)
    rec = open(a.record, "a", buffering=1)

    def note(key, value):
        rec.write("%s=%s\n" % (key, value))

    def read1(timeout=20.0):
        r, _, _ = select.select([0], [], [], timeout)
        if not r:
            raise TimeoutError
        b = os.read(0, 1)
        if not b:
            raise EOFError
        return b

    def readline():
        s = b""
        while True:
            c = read1()
            if c == b"\r":
                return s
            if c != b"\n":
                s += c

    def send(s):
        os.write(1, s if isinstance(s, bytes) else s.encode("latin-1"))

    # The modem.
    while True:
        cmd = readline()
        send(cmd + b"\r\n")
        if cmd.upper().startswith(b"ATD"):
            time.sleep(0.2)
            send("CONNECT 33600\r\n")
            note("dialled", cmd[3:].decode("latin-1"))
            break
        if cmd.upper().startswith(b"AT"):
            send("OK\r\n")
    # The login.
    time.sleep(0.3)
    send("\r\nZConnect test box\r\nUsername: ")
    user = readline().decode("latin-1")
    send("\r\nPassword: ")
    pw = readline().decode("latin-1")
    note("user", user)
    note("passwordok", pw == a.password)
    if pw != a.password:
        send("\r\nWrong password.\r\n")
        return 1
    send("\r\nHello %s, your password %s is right.\r\nSerial: " % (user, pw))
    # The identification.
    block = b"".join(read1() for _ in range(5))
    note("serial", block.hex())
    note("checksumok", sum(block[:4]) % 256 == block[4])
    send(b"\x15" if a.nak else b"\x06")
    # The transfers; with --cut-upload the line goes down once the upload
    # has begun.
    if a.cut_upload:
        got = b"".join(read1() for _ in range(8))
        note("cut", len(got))
        return 3
    if a.cut_after:
        # rz gets the line's bytes through a pipe, up to the cut.
        rz = subprocess.Popen(["rz", "-q", "-y"], stdin=subprocess.PIPE, stdout=1, stderr=subprocess.DEVNULL)
        passed = 0
        while passed < a.cut_after:
            r, _, _ = select.select([0], [], [], 20.0)
            if not r:
                raise TimeoutError
            b = os.read(0, min(4096, a.cut_after - passed))
            if not b:
                raise EOFError
            rz.stdin.write(b)
            rz.stdin.flush()
            passed += len(b)
        rz.kill()
        rz.wait()
        note("cut", passed)
        return 3
    if a.hold:
        return hold(a, note, send)
    rz = subprocess.run(["rz", "-q", "-y"], stdin=0, stdout=1, stderr=subprocess.DEVNULL, timeout=a.max_real)
    note("rz", rz.returncode)
    sz = subprocess.run(["sz", "-q", a.packet], stdin=0, stdout=1, stderr=subprocess.DEVNULL, timeout=a.max_real)
    note("sz", sz.returncode)
    return 0


def hold(a, note, send):
    """rz takes the upload; its answers pass through here, up to the
    moment a.hold; then the line is held until it ends."""
    rz = subprocess.Popen(["rz", "-q", "-y"], stdin=0, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    fd = rz.stdout.fileno()
    pend = b""
    begun = False  # rz asked for the file's data (ZRPOS)
    held = False
    while not held:
        b = os.read(fd, 4096)
        if not b:
            break
        pend += b
        # rz sends hex headers: "**" ZDLE "B", the type in hex, 8 hex
        # digits, the CRC in 4, CR, LF, perhaps XON.
        while pend and not held:
            i = pend.find(b"**\x18B")
            if i < 0:
                keep = max(k for k in range(4) if pend.endswith(b"**\x18B"[:k]))
                send(pend[:len(pend) - keep])
                pend = pend[len(pend) - keep:]
                break
            if len(pend) < i + 18:
                send(pend[:i])
                pend = pend[i:]
                break
            kind = pend[i + 4:i + 6]
            end = i + 18
            while end < len(pend) and pend[end] in b"\r\n\x8a\x11":
                end += 1
            if kind == b"09":
                begun = True
            # rz's ZFIN answers the point's, which follows only once the
            # point took the confirmation in.
            if (kind == b"01" and begun and a.hold == "confirm") or (kind == b"08" and a.hold == "confirmed"):
                send(pend[:i])
                held = True
                break
            send(pend[:end])
            pend = pend[end:]
    if held:
        rz.kill()
    rc = rz.wait()
    if not held and a.hold == "rzdone" and rc == 0:
        held = True
    note("rz", rc)
    note("held", a.hold if held else "no")
    if not held:
        return 4
    open(a.reached, "w").close()
    # The line stays up until the point is gone.
    while True:
        r, _, _ = select.select([0], [], [], 30.0)
        if not r or not os.read(0, 4096):
            return 3


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (TimeoutError, EOFError, OSError) as e:
        sys.exit(2)
