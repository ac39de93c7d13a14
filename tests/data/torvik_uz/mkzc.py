#!/usr/bin/env python3
"""mkzc.py FILE: the ZConnect buffer of the round-trip test (out by -zu,
back by -uz): news and mail with references, umlauts in the subject, dot
and "From " lines in the body, a mail to two recipients."""
import sys


def msg(lines, body):
    head = "".join(l + "\r\n" for l in lines)
    return head.encode("cp437") + b"LEN: %d\r\n\r\n" % len(body) + body


msgs = [
    msg(["EMP: /DE/TEST/LINUX", "ABS: karl@box.zer (Karl Müller)", "BET: Grüße zum Test",
         "EDA: 20031224230000W-5:30", "MID: rt1@box.zer", "ROT: box",
         "BEZ: r1@old.example", "BEZ: r2@old.example"],
        b"Erste Zeile.\r\n.Punktzeile\r\nFrom the start\r\n\r\nEnde\r\n"),
    msg(["EMP: erna@example.org", "EMP: otto@example.net", "ABS: karl@box.zer (Karl Müller)",
         "BET: Re: Frage", "EDA: 20240101120200W+1", "MID: rt2@box.zer", "ROT: box",
         "BEZ: parent@example.org"],
        b"Hallo,\r\n.\r\n..zwei Punkte\r\nFrom here\r\n"),
    msg(["EMP: ida@example.com", "ABS: otto@box.zer", "BET: Kurz",
         "EDA: 20240704080000S+2", "MID: rt3@box.zer", "ROT: box"],
        b"x\r\n"),
]
with open(sys.argv[1], "wb") as f:
    f.write(b"".join(msgs))
