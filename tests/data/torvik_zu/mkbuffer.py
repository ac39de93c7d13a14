#!/usr/bin/env python3
"""Writes buffer.zc, the outgoing ZConnect buffer of the Torvik -zu tests:
two news articles, a file-server request, a mail to two recipients and a
binary mail sent as multipart. Run it again after changing a message."""
import os

def msg(lines, body):
    head = "".join(l + "\r\n" for l in lines)
    return head.encode("cp437") + b"LEN: %d\r\n\r\n" % len(body) + body

refs = ["ref%02d.%s@old.example" % (i, "x" * 14) for i in range(40)]
msgs = [
    msg(["EMP: /DE/TEST/Linux", "ABS: karl@box.zer (Karl Müller)", "BET: Zeitzone",
         "EDA: 20031224230000W-5:30", "MID: n1@box.zer", "ROT: box", "MAILER: Dunrik",
         "X-Charset: ISO-8859-1", "BEZ: " + refs[0]],
        "Grüße aus dem Test.\r\n.Punktzeile\r\nEnde\r\n".encode("cp437")),
    msg(["EMP: /DE/TEST/Linux", "ABS: karl@box.zer", "BET: Re: Lange Referenzen",
         "EDA: 20040101120000S+2", "MID: n2@box.zer", "ROT: box"] + ["BEZ: " + r for r in refs],
        b"Text.\r\n"),
    msg(["EMP: UUCP-Fileserver@uucpserver", "ABS: karl@box.zer", "BET: REQUEST",
         "EDA: 20040101120100W+1", "MID: f1@box.zer", "ROT: box"],
        b"# what we want\r\npub/ls-lR /tmp/ls\r\n"),
    msg(["EMP: erna@example.org", "EMP: otto@example.net", "ABS: karl@box.zer (Karl Müller)",
         "BET: AW: Frage", "EDA: 20040101120200W+1", "MID: m1@box.zer", "ROT: box",
         "X-Charset: ISO-8859-1", "BEZ: parent@example.org"],
        "Hallo,\r\n.\r\n..zwei Punkte\r\nÄrger?\r\n".encode("cp437")),
    msg(["EMP: erna@example.org", "ABS: karl@box.zer", "BET: Datei",
         "EDA: 20040101120300W+1", "MID: m2@box.zer", "ROT: box", "TYP: BIN",
         "FILE: bytes.bin", "X-DW-ATT: 40"],
        bytes(range(256))),
]
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "buffer.zc"), "wb") as f:
    f.write(b"".join(msgs))
