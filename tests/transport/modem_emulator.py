#!/usr/bin/env python3
"""A Hayes modem on the master side of a pty, for the dial-up tests.

Standard input and output are the pty's master. The modem echoes what it
gets, answers AT commands with OK (or nothing with --silent), answers a dial
after --dial-delay seconds with the next reply of --dial (the last one
repeats; SILENT sends nothing), sends RING --rings times every --ring-every
seconds after the first dial's reply, and notes "+++" and the hang-up.

Times are in the program's seconds: the test runs the program on a clock
that goes --scale times faster than the real one, and so does this modem.
Every event goes to --log as "<time> <EVENT> <text>", one line, flushed.
The modem ends on end of input, on SIGTERM, or after --max-real seconds.
"""
import argparse
import os
import select
import signal
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--log", required=True)
    ap.add_argument("--dial", default="BUSY")
    ap.add_argument("--dial-delay", type=float, default=3.0)
    ap.add_argument("--rings", type=int, default=0)
    ap.add_argument("--ring-every", type=float, default=5.0)
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--max-real", type=float, default=60.0)
    ap.add_argument("--origin", type=float, default=None,
                    help="time.monotonic() at the program's time 0")
    a = ap.parse_args()

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    start = time.monotonic() if a.origin is None else a.origin
    begun = time.monotonic()
    log = open(a.log, "w", buffering=1)

    def now():
        return (time.monotonic() - start) * a.scale

    def event(kind, text=""):
        log.write("%.3f %s %s\n" % (now(), kind, text))

    def send(text):
        os.write(1, ("\r\n" + text + "\r\n").encode("latin-1"))
        event("SENT", text)

    event("READY")
    replies = a.dial.split(",")
    dials = 0
    pending = []  # (program time, text) of replies still to be sent
    dialling = False
    line = ""
    while True:
        if time.monotonic() - begun > a.max_real:
            event("END", "max-real")
            return
        wait = 0.05
        if pending:
            wait = max(0.0, min(wait, (min(p[0] for p in pending) - now()) / a.scale))
        r, _, _ = select.select([0], [], [], wait)
        due = sorted(p for p in pending if p[0] <= now())
        for p in due:
            pending.remove(p)
            if p[1] != "SILENT":
                send(p[1])
            if p[1] != "RING":
                dialling = False
        if not r:
            continue
        try:
            data = os.read(0, 4096)
        except OSError:
            data = b""
        if not data:
            event("END", "eof")
            return
        text = data.decode("latin-1")
        event("CHUNK", repr(text))
        os.write(1, data)  # the echo
        for ch in text:
            if ch not in "\r\n":
                line += ch
                if line == "+++":
                    event("ESCAPE", "+++")
                    line = ""
                continue
            if ch == "\n":
                continue
            cmd = line.strip()
            line = ""
            if not cmd:
                if dialling:  # a key during dialling breaks it off
                    pending = [p for p in pending if p[1] == "RING"]
                    dialling = False
                    send("NO CARRIER")
                continue
            event("CMD", cmd)
            up = cmd.upper().replace(" ", "")
            if up.startswith("ATD"):
                reply = replies[min(dials, len(replies) - 1)]
                dials += 1
                event("DIAL", cmd[3:].lstrip("TPtp"))
                dialling = True
                at = now() + a.dial_delay
                if reply != "SILENT":  # no answer: dialling until broken off
                    pending.append((at, reply))
                if dials == 1:
                    for i in range(a.rings):
                        pending.append((at + (i + 1) * a.ring_every, "RING"))
            elif up.startswith("ATH"):
                event("HANGUP", cmd)
                send("OK")
            elif not a.silent:
                send("OK")


if __name__ == "__main__":
    main()
