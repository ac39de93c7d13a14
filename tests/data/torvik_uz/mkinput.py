#!/usr/bin/env python3
"""Generates realistic RFC mail and news for the tests and the benchmark.

mkinput.py articles N FILE [BODYLINES]   an rnews batch of N articles
mkinput.py spool DIR                     a spool: rmail job, rnews batch
                                         (20 articles), batched SMTP, a
                                         client ".mail" file

Messages are deterministic (fixed seed). Bodies hold dot lines, "From "
lines, long lines, quoted-printable and base64 parts and ISO-8859-1 text.
"""
import base64
import quopri
import random
import sys
from email.utils import format_datetime
import datetime

WORDS = ("mail news point server gateway batch header body line quote reply "
         "group message system modem netcall charset umlaut test data file "
         "Gr\xfc\xdfe M\xfcller \xc4rger").split()


def sentence(rnd, n):
    return " ".join(rnd.choice(WORDS) for _ in range(n))


def article(rnd, i, news, bodylines=12):
    """One message as bytes with LF line ends."""
    user = rnd.choice(["karl", "erna", "otto", "ida", "max"])
    dom = rnd.choice(["example.org", "box.example", "news.example.net"])
    date = datetime.datetime(2020, 1, 1, tzinfo=datetime.timezone(datetime.timedelta(hours=rnd.choice([-5, 0, 1, 2])))) \
        + datetime.timedelta(seconds=rnd.randrange(10 ** 8))
    enc = ["7bit", "quoted-printable", "base64", "8bit"][i % 4]
    subj = sentence(rnd, 4)
    if any(ord(c) > 127 for c in subj):
        subj_h = "=?ISO-8859-1?Q?" + quopri.encodestring(subj.encode("latin-1"), header=True).decode() + "?="
    else:
        subj_h = subj
    h = [f"From: {user.capitalize()} <{user}@{dom}>",
         f"Subject: {subj_h}",
         f"Message-ID: <a{i}.{rnd.randrange(10**6)}@{dom}>",
         f"Date: {format_datetime(date)}"]
    if news:
        h += [f"Newsgroups: de.test.linux", f"Path: {dom}!not-for-mail"]
    else:
        h += [f"To: point{i}@my.site"]
    if i % 3:
        h.append(f"References: <r{i - 1}@old.example> <r{i}@old.example>")
    h += ["MIME-Version: 1.0", "Content-Type: text/plain; charset=ISO-8859-1",
          f"Content-Transfer-Encoding: {enc}"]
    lines = []
    for k in range(bodylines):
        r = rnd.random()
        if r < 0.08:
            lines.append("." + sentence(rnd, 3))
        elif r < 0.12:
            lines.append("From the " + sentence(rnd, 3))
        elif r < 0.15:
            lines.append("")
        elif r < 0.2:
            lines.append(sentence(rnd, 25))
        else:
            lines.append(sentence(rnd, rnd.randrange(3, 12)))
    text = ("\n".join(lines) + "\n").encode("latin-1")
    if enc == "quoted-printable":
        body = quopri.encodestring(text)
    elif enc == "base64":
        # Text is base64-encoded in its canonical form, with CR LF.
        body = base64.encodebytes(text.replace(b"\n", b"\r\n"))
    elif enc == "7bit":
        body = text.decode("latin-1").encode("ascii", "replace")
    else:
        body = text
    return ("\n".join(h) + "\n\n").encode("latin-1") + body


def batch(rnd, n, first=0, bodylines=12):
    out = []
    for i in range(first, first + n):
        a = article(rnd, i, True, bodylines)
        out.append(b"#! rnews %d\n" % len(a) + a)
    return b"".join(out)


def spool(d):
    rnd = random.Random(15)
    # rmail job: execute file and its data file under the local name.
    m = article(rnd, 100, False)
    with open(f"{d}/D-C00030", "wb") as f:
        f.write(b"From karl  Mon Jan  1 10:00:00 2024 remote from gate\n" + m)
    with open(f"{d}/X-0001", "wb") as f:
        f.write(b"U uucp gate\r\nF D.gateC0003\r\nI D.gateC0003\r\nC rmail point\r\n")
    # The rnews batch (compressed by the test).
    with open(f"{d}/news.batch", "wb") as f:
        f.write(batch(rnd, 20))
    # Batched SMTP, dot-stuffed.
    parts = [b"HELO gate.example\n"]
    for i in range(200, 203):
        m = article(rnd, i, False)
        stuffed = b"\n".join(b"." + l if l.startswith(b".") else l for l in m.rstrip(b"\n").split(b"\n"))
        parts.append(b"MAIL FROM:<k%d@gate.example>\nRCPT TO:<point@my.site>\nDATA\n%s\n.\n" % (i, stuffed))
    parts.append(b"QUIT\n")
    with open(f"{d}/bsmtp1", "wb") as f:
        f.write(b"".join(parts))
    # A client's mail file.
    with open(f"{d}/client.mail", "wb") as f:
        f.write(b"From otto@example.org Tue Feb  2 11:00:00 2021\n" + article(rnd, 300, False))


if __name__ == "__main__":
    if sys.argv[1] == "articles":
        n = int(sys.argv[2])
        lines = int(sys.argv[4]) if len(sys.argv) > 4 else 12
        rnd = random.Random(1)
        with open(sys.argv[3], "wb") as f:
            for k in range(0, n, 1000):
                f.write(batch(rnd, min(1000, n - k), k, lines))
    else:
        spool(sys.argv[2])
