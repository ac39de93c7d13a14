#!/usr/bin/env python3
"""Checks the spool directory a `dunrik Torvik -zu` run left, with real
programs: gzip, bzip2 and compress take the batches apart, Python's email
package (policy=default) parses every article and mail.

usage: torvik_zu_check.py SPOOLDIR MODE
MODE "plain": rnews batch and rmail files uncompressed;
MODE "packed": gzip'ed news batch and bzip2'ed SMTP batch (-gnews -bsmtp -s).
"""
import email
import email.policy
import glob
import os
import re
import subprocess
import sys

spool, mode = sys.argv[1], sys.argv[2]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def read(name):
    with open(os.path.join(spool, name), "rb") as f:
        return f.read()


def parse(raw, what):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    defects = list(msg.defects)
    for part in msg.walk():
        defects += list(part.defects)
        for k, v in part.items():
            defects += list(getattr(v, "defects", []))
    check(not defects, "%s: defects %r" % (what, defects))
    return msg


def articles(batch):
    """The articles of an rnews batch; every count must fit exactly."""
    out, pos = [], 0
    while pos < len(batch):
        m = re.match(rb"#! rnews (\d+)\n", batch[pos:])
        check(m is not None, "rnews line expected at byte %d" % pos)
        if not m:
            break
        n = int(m.group(1))
        pos += m.end()
        check(pos + n <= len(batch), "rnews count %d beyond the batch" % n)
        out.append(batch[pos:pos + n])
        pos += n
    return out


def checknews(batch):
    arts = articles(batch)
    check(len(arts) == 2, "two articles, got %d" % len(arts))
    for i, a in enumerate(arts):
        m = parse(a, "article %d" % i)
        check(m["Newsgroups"] == "de.test.linux", "article %d: newsgroup %r" % (i, m["Newsgroups"]))
    if arts:
        m = parse(arts[0], "article 0")
        # 23:00 UTC in zone W-5:30 is 17:30 local time.
        check(b"\nDate: 24 Dec 2003 17:30:00 -0530\n" in arts[0], "zone W-5:30")
        d = m["Date"].datetime
        check((d.hour, d.minute, d.utcoffset().total_seconds()) == (17, 30, -19800), "date %r" % d)
        check(b"\nFrom: karl@box.zer (=?ISO-8859-1?Q?Karl_M=FCller?=)\n" in arts[0], "From with encoded name")
        check(m.get_content() == "Gr\u00fc\u00dfe aus dem Test.\n.Punktzeile\nEnde\n", "body %r" % m.get_content())
    if len(arts) > 1:
        m = parse(arts[1], "article 1")
        check(m["Content-Type"] is None, "article 1 needs no MIME fields")
        refs = m["References"].split()
        check(len(refs) == 27 and refs[0].startswith("<ref00.") and refs[1].startswith("<ref14."),
              "shortened references: %d" % len(refs))
        raw = arts[1].decode()
        for line in raw.split("\n\n")[0].split("\n"):
            check(len(line) <= 80, "header line too long: %r" % line)


def checkmail(m, what):
    check(m["Subject"] == "Re: Frage", "%s: subject %r" % (what, m["Subject"]))
    check(m["To"] == "erna@example.org" and m["Cc"] == "otto@example.net", "%s: To/Cc" % what)
    check(m["In-Reply-To"] == "<parent@example.org>", "%s: In-Reply-To" % what)
    check(m.get_content() == "Hallo,\n.\n..zwei Punkte\n\u00c4rger?\n", "%s: body %r" % (what, m.get_content()))


def checkbinary(m, what):
    parts = [p for p in m.iter_attachments()]
    check(len(parts) == 1 and parts[0].get_filename() == "bytes.bin", "%s: attachment" % what)
    if parts:
        check(parts[0].get_content() == bytes(range(256)), "%s: attachment bytes" % what)


cmd = read([n for n in os.listdir(spool) if n.startswith("C-")][0]).decode().split("\r\n")
check(cmd[-1] == "", "command file ends in CR LF")
cmd = cmd[:-1]
check("R pub/ls-lR /tmp/ls root -" in cmd, "file-server request line")

if mode == "plain":
    check(cmd[0] == "S D.uucpserD004D D.mypointd004D news - D.uucpserD004D 0666", cmd[0])
    check(cmd[3] == "S D.uucpserD004F D.mypointC004F mail - D.uucpserD004F 0666", cmd[3])
    check(read("X-0050.OUT") == b"U mail mypoint\r\nF D.mypointC004F\r\nI D.mypointC004F\r\n"
          b"C rmail erna@example.org\r\n", "execute file of the first mail copy")
    check(b"C rmail otto@example.net\r\n" in read("X-0052.OUT"), "second copy to otto")
    checknews(read("D-004D.OUT"))
    checkmail(parse(read("D-004F.OUT"), "mail copy 1"), "mail copy 1")
    checkmail(parse(read("D-0051.OUT"), "mail copy 2"), "mail copy 2")
    checkbinary(parse(read("D-0053.OUT"), "binary mail"), "binary mail")
else:
    # -s: sizes follow the empty notification field.
    size = os.path.getsize(os.path.join(spool, "D-004D.OUT"))
    check(cmd[0] == 'S D.uucpserD004D D.mypointd004D news - D.uucpserD004D 0666 "" %d' % size, cmd[0])
    news = read("D-004D.OUT")
    check(news.startswith(b"#! gunbatch\n"), "gunbatch line")
    checknews(subprocess.run(["gzip", "-dc"], input=news[12:], capture_output=True, check=True).stdout)
    check(b"C rbsmtp\r\n" in read("X-0050.OUT"), "SMTP batch queued with rbsmtp")
    smtp = subprocess.run(["bzip2", "-dc"], input=read("D-004F.OUT"), capture_output=True, check=True).stdout
    lines = smtp.split(b"\n")
    check(lines[0] == b"HELO box.zer" and smtp.count(b"HELO") == 1, "one HELO at the start")
    check(smtp.endswith(b"\n.\nQUIT\n"), "ends with the data end and QUIT")
    txs = smtp[len(lines[0]) + 1:-len(b"QUIT\n")].split(b"\n.\n")[:-1]
    check(len(txs) == 2, "two transactions, got %d" % len(txs))
    if len(txs) == 2:
        env, _, data = txs[0].partition(b"DATA\n")
        check(env == b"MAIL FROM:<karl@box.zer>\nRCPT TO:<erna@example.org>\nRCPT TO:<otto@example.net>\n",
              "envelope %r" % env)
        check(b"\n..\n...zwei Punkte\n" in data, "dot-stuffing")
        unstuffed = re.sub(rb"(?m)^\.", b"", data + b"\n")
        checkmail(parse(unstuffed, "SMTP mail"), "SMTP mail")
        checkbinary(parse(txs[1].partition(b"DATA\n")[2], "SMTP binary"), "SMTP binary")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
