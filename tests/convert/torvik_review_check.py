#!/usr/bin/env python3
"""Cases found in review, each run through the real `dunrik Torvik` and read
back with Python's email package or with `-uz`.

usage: torvik_review_check.py DUNRIK_BIN WORKDIR
"""
import base64
import email
import email.header
import email.policy
import glob
import os
import re
import subprocess
import sys

BIN, WORK = sys.argv[1], sys.argv[2]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def zcmsg(lines, body):
    head = "".join(l + "\r\n" for l in lines).encode("cp437")
    return head + b"LEN: %d\r\n\r\n" % len(body) + body


def zu(name, msgs, *switches):
    """Runs -zu on msgs into a fresh spool directory; returns its path."""
    d = os.path.join(WORK, name)
    os.makedirs(d)
    buf = d + ".zc"
    with open(buf, "wb") as f:
        f.write(b"".join(msgs))
    r = subprocess.run([BIN, "Torvik", "-zu", *switches, buf, d, "mypoint", "uucpserver"],
                       capture_output=True, cwd=WORK)
    check(r.returncode == 0, "%s: -zu exit %d %r" % (name, r.returncode, r.stdout + r.stderr))
    return d


def files(d, start):
    out = []
    for p in sorted(glob.glob(os.path.join(d, "*"))):
        with open(p, "rb") as f:
            data = f.read()
        if data.startswith(start):
            out.append(data)
    return out


def uz(name, inputs):
    """Runs -uz on the given file contents in a directory of its own;
    returns (exit code, output, buffer, run directory)."""
    run = os.path.join(WORK, name)
    d = os.path.join(run, "sp")
    os.makedirs(d)
    named = inputs.items() if isinstance(inputs, dict) else (("in%d" % i, x) for i, x in enumerate(inputs))
    for fname, data in named:
        with open(os.path.join(d, fname), "wb") as f:
            f.write(data)
    r = subprocess.run([BIN, "Torvik", "-uz", "sp/*", "out.zc"], capture_output=True, cwd=run)
    buf = b""
    for cand in ("out.zc", "OUT.ZC"):
        if os.path.exists(os.path.join(run, cand)):
            with open(os.path.join(run, cand), "rb") as f:
                buf = f.read()
    return r.returncode, r.stdout + r.stderr, buf, run


def zcmessages(buf):
    """The header lines and bodies of a ZConnect buffer."""
    out, pos = [], 0
    while pos < len(buf):
        end = buf.find(b"\r\n\r\n", pos)
        if end < 0:
            break
        head = buf[pos:end].split(b"\r\n")
        n = 0
        for l in head:
            if l.upper().startswith(b"LEN:"):
                n = int(l[4:])
        out.append((head, buf[end + 4:end + 4 + n]))
        pos = end + 4 + n
    return out


def rnews_articles(batch):
    arts, pos = [], 0
    while pos < len(batch):
        m = re.match(rb"#! rnews (\d+)\n", batch[pos:])
        if not m:
            failures.append("rnews line expected at byte %d" % pos)
            break
        pos += m.end()
        n = int(m.group(1))
        arts.append(batch[pos:pos + n])
        pos += n
    return arts


def parse(raw):
    return email.message_from_bytes(raw, policy=email.policy.default)


BASE = ["ABS: karl@box.zer", "EDA: 20031224163000S+2", "ROT: box"]


# 1: a lone LF in a header value or a body injects nothing.
def case_lone_lf():
    d = zu("lonelf", [zcmsg(["EMP: erna@example.org", "BET: hi\nBcc: evil@x", "MID: l1@box.zer"] + BASE,
                            b"text\n.\nMAIL FROM:<spoof@x>\nRCPT TO:<v@x>\nDATA\nevil\n")], "-smtp")
    smtp = files(d, b"HELO")
    check(len(smtp) == 1, "1: one SMTP batch")
    if not smtp:
        return
    code, out, buf, _ = uz("lonelf_back", smtp)
    msgs = zcmessages(buf)
    check(code == 0, "1: -uz exit %d" % code)
    check(len(msgs) == 1, "1: %d messages read back from the batch" % len(msgs))
    check(b"spoof@x" not in b"".join(b"\n".join(h) for h, _ in msgs), "1: spoofed sender")
    check(not any(l.upper().startswith(b"BCC") or b"evil@x" in l and not l.startswith(b"BET")
                  for h, _ in msgs for l in h), "1: injected header %r" % msgs)
    d = zu("lonelf_mail", [zcmsg(["EMP: erna@example.org", "BET: hi\nBcc: evil@x", "MID: l2@box.zer"] + BASE,
                                 b"x\r\n")])
    for data in files(d, b"From ") + files(d, b"Received") + files(d, b"Date"):
        msg = parse(data)
        check(msg["Bcc"] is None, "1: Bcc header in rmail")


# 2: an article without a final line end does not swallow the next one.
def case_rnews_last_line():
    d = zu("rnewsend", [zcmsg(["EMP: /DE/TEST", "BET: a", "MID: a1@box.zer"] + BASE, b"no line end"),
                        zcmsg(["EMP: /DE/TEST", "BET: b", "MID: a2@box.zer"] + BASE, b"second\r\n")])
    batches = files(d, b"#! rnews")
    check(len(batches) == 1, "2: one batch")
    if not batches:
        return
    arts = rnews_articles(batches[0])
    check(len(arts) == 2, "2: %d articles" % len(arts))
    if len(arts) == 2:
        check(parse(arts[0]).get_content().rstrip("\n") == "no line end", "2: first body")
        check(parse(arts[1])["Message-ID"] == "<a2@box.zer>", "2: second article")
    code, out, buf, _ = uz("rnewsend_back", batches)
    check(len(zcmessages(buf)) == 2, "2: -uz reads %d articles" % len(zcmessages(buf)))


def article(mid, header_end=True, body=b"body\n", eol=b"\n"):
    h = [b"From: a@example.org", b"Newsgroups: de.test", b"Subject: s " + mid.encode(),
         b"Date: 5 Mar 2002 14:07:33 +0100", b"Message-ID: <" + mid.encode() + b">", b"Path: x"]
    text = eol.join(h) + eol + (eol if header_end else b"") + body.replace(b"\n", eol)
    return text


def batch(arts, counts=None, eol=b"\n"):
    out = b""
    for i, a in enumerate(arts):
        n = len(a) if counts is None or counts[i] is None else counts[i]
        out += b"#! rnews %d" % n + eol + a
    return out


def mids(buf):
    return [l[5:].strip() for h, _ in zcmessages(buf) for l in h if l.upper().startswith(b"MID:")]


# 16: a header without its empty line, wrong counts, a batch line without
# a count and CR LF line ends never lose an article. A batch whose counts
# do not fit is converted and said to be damaged; "BAD" keeps only what
# was not converted (lines where a batch line belongs, never appended to
# the article before), so feeding "BAD" again converts no article twice.
def case_rnews_counts():
    three = [b"n1@x", b"n2@x", b"n3@x"]
    a1, a2, a3 = article("n1@x"), article("n2@x"), article("n3@x")
    junk = b"#! rnewsless\nnot an article\n"
    cases = [
        ("nohdrend", batch([article("n1@x", header_end=False), article("n2@x", body=b"\nstarts empty\n"),
                            article("n3@x")]), False, b""),
        ("toolarge", batch([a1, a2, a3], [len(a1) + 20, None, None]), True, b""),
        ("huge", batch([a1, a2, a3], [None, 999999999, None]), True, b""),
        ("toosmall", batch([a1, a2, a3], [10, None, None]), True, b""),
        ("lastbig", batch([a1, a2, a3], [None, None, len(a3) + 500]), True, b""),
        ("junkline", batch([a1]) + b"a junk line\n" + batch([a2, a3]), True, b"a junk line\n"),
        ("nocount", b"#! rnews\n" + a1 + batch([a2, a3]), True, b""),
        ("junkhead", junk + batch([a1, a2, a3]), True, junk),
        ("crlf", batch([article(m.decode(), eol=b"\r\n") for m in three], eol=b"\r\n"), False, b""),
        ("lfcount", batch([article(m.decode(), eol=b"\r\n") for m in three],
                          [len(article(m.decode())) for m in three], eol=b"\r\n"), True, b""),
    ]
    for name, data, bad, kept in cases:
        code, out, buf, run = uz("rn_" + name, [data])
        check(code == 0, "16 %s: exit %d %r" % (name, code, out))
        check(mids(buf) == three, "16 %s: articles %r" % (name, mids(buf)))
        check((b"fehlerhafte Bytezahlen" in out) == bad, "16 %s: damage told %r" % (name, out))
        baddir = os.path.join(run, "BAD")
        left = sorted(os.listdir(baddir)) if os.path.isdir(baddir) else []
        held = b"".join(open(os.path.join(baddir, f), "rb").read() for f in left)
        check(held == kept, "16 %s: BAD holds %r" % (name, held))
        if left:
            code, out, buf, _ = uz("rn_%s_again" % name, {f: open(os.path.join(baddir, f), "rb").read() for f in left})
            check(mids(buf) == [], "16 %s: BAD fed again converts %r" % (name, mids(buf)))
        if name == "nohdrend":
            bodies = [b for _, b in zcmessages(buf)]
            check(len(bodies) == 3 and b"starts empty" in bodies[1], "16 nohdrend: bodies %r" % bodies)


# 16b: compressed input is told by its magic number first: a bzip2 batch
# without unbatch line whose packed first line looks like a header field,
# and a gzip'ed mail file, are unpacked by the real programs and read.
def case_compressed_by_magic():
    import bz2
    import gzip
    arts = [article("z1@x"), article("z2@x")]
    field = re.compile(rb"^[!-9;-~]+:")
    packed = None
    for n in range(20000):
        data = batch([arts[0], article("z2@x", body=b"body %d\n" % n)])
        p = bz2.compress(data, 9)
        if field.match(p.split(b"\n", 1)[0]):
            packed = p
            break
    check(packed is not None, "16b: no bzip2 batch with a field-like first line")
    mail = (b"From: a@example.org\nTo: b@example.org\nSubject: g\nMessage-ID: <g1@x>\n"
            b"Date: Mon, 1 Jan 2024 12:00:00 +0000\n\nzipped mail\n")
    for name, data, want in (("bz2batch", packed, [b"z1@x", b"z2@x"]), ("gzmail", gzip.compress(mail), [b"g1@x"])):
        if data is None:
            continue
        code, out, buf, run = uz("magic_" + name, [data])
        check(code == 0, "16b %s: exit %d %r" % (name, code, out))
        check(mids(buf) == want, "16b %s: messages %r %r" % (name, mids(buf), out))


# 17: -noMIME leaves out the MIME fields only where a reader needs none:
# mails read with -uz (a quoted-printable Latin-1 body, a base64 EUC-KR
# body, a line over 998 octets, US-ASCII HTML) go out with -zu -smtp
# -noMIME and Python's email package reads every body as it was written,
# of the type it was written in; plain ASCII, labelled or not, reads the
# same without them.
def case_nomime_required():
    head = b"From: a@example.org\nTo: b@example.org\nDate: Mon, 1 Jan 2024 12:00:00 +0000\n"
    long = "x" * 1500
    korean = "안녕하세요, 반갑습니다.\n"
    mails = [
        ("latin1", b"Subject: l\nMessage-ID: <nm1@x>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=iso-8859-1\n"
                   b"Content-Transfer-Encoding: quoted-printable\n\nJ=F8rn St=F8ylen\n", "Jørn Støylen\n", True),
        ("euckr", b"Subject: k\nMessage-ID: <nm2@x>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=euc-kr\n"
                  b"Content-Transfer-Encoding: base64\n\n" + base64.encodebytes(korean.encode("euc-kr")),
         korean, True),
        ("longline", b"Subject: o\nMessage-ID: <nm3@x>\n\na\n" + long.encode() + b"\nb\n", "a\n" + long + "\nb\n", True),
        ("ascii", b"Subject: p\nMessage-ID: <nm4@x>\n\nplain text\n", "plain text\n", False),
        ("html", b"Subject: h\nMessage-ID: <nm5@x>\nMIME-Version: 1.0\nContent-Type: text/html; charset=us-ascii\n\n"
                 b"<p>Hallo</p>\n", "<p>Hallo</p>\n", True),
        ("latin1ascii", b"Subject: a\nMessage-ID: <nm6@x>\nMIME-Version: 1.0\n"
                        b"Content-Type: text/plain; charset=iso-8859-1\n\nonly ascii\n", "only ascii\n", False),
    ]
    code, out, buf, _ = uz("nomime_in", {"m%d.mail" % i: head + m for i, (_, m, _, _) in enumerate(mails)})
    check(code == 0 and len(zcmessages(buf)) == len(mails), "17: -uz exit %d %r" % (code, out))
    zc = os.path.join(WORK, "nomime_in.zc")
    with open(zc, "wb") as f:
        f.write(buf)
    d = os.path.join(WORK, "nomime_out")
    os.makedirs(d)
    r = subprocess.run([BIN, "Torvik", "-zu", "-smtp", "-noMIME", zc, d, "mypoint", "uucpserver"],
                       capture_output=True, cwd=WORK)
    check(r.returncode == 0, "17: -zu exit %d %r" % (r.returncode, r.stdout))
    smtp = files(d, b"HELO")
    check(len(smtp) == 1, "17: one SMTP batch")
    if not smtp:
        return
    raws = [(m.split(b"\nDATA\n", 1)[1] + b"\n").replace(b"\n..", b"\n.") for m in smtp[0].split(b"\n.\n")[:-1]]
    got = {parse(raw)["Message-ID"]: parse(raw) for raw in raws}
    for i, (name, m, text, mime) in enumerate(mails):
        msg = got.get("<nm%d@x>" % (i + 1))
        check(msg is not None, "17 %s: not sent" % name)
        if msg is None:
            continue
        check((msg["MIME-Version"] is not None) == mime, "17 %s: MIME fields %r" % (name, msg.items()))
        check(msg.get_content_type() == parse(head + m).get_content_type(), "17 %s: type %r" % (name, msg.items()))
        # Text line ends are CR LF in canonical form: both count as a line end.
        body = msg.get_content().replace("\r\n", "\n")
        check(body == text, "17 %s: body %r" % (name, body[:40] + "..." + body[-40:]))


# 18: a section sign at the start or end of a display name stays, in both
# directions: -zu writes it (Python reads the name), -uz keeps it.
def case_section_sign_names():
    names = ["Paragraph §", "§ 5 BGB", "Mitte § drin"]
    # In code page 437 the section sign is 15h (Python's table has a control
    # character there).
    d = zu("para", [zcmsg(["EMP: erna@example.org", "BET: p", "MID: pa%d@box.zer" % i,
                           "ABS: karl%d@box.zer (%s)" % (i, n.replace("§", "\x15")), "EDA: 20031224163000S+2",
                           "ROT: box"], b"x\r\n")
                    for i, n in enumerate(names)], "-smtp", "-1522")
    smtp = files(d, b"HELO")
    check(len(smtp) == 1, "18: one SMTP batch")
    if smtp:
        raws = [m.split(b"\nDATA\n", 1)[1] for m in smtp[0].split(b"\n.\n")[:-1]]
        # The name stands in the comment, which Python's address parser
        # drops: it is taken from there and its encoded words decoded.
        froms = [email.message_from_bytes(raw)["From"] for raw in raws]
        got = [str(email.header.make_header(email.header.decode_header(f[f.index("(") + 1:f.rindex(")")])))
               for f in froms]
        check(got == names, "18 -zu: names %r" % got)
    mails = {"m%d.mail" % i: b"From: " + f + b"\nTo: b@example.org\nSubject: s\nMessage-ID: <pm%d@x>\n"
             b"Date: Mon, 1 Jan 2024 12:00:00 +0000\n\nbody\n" % i
             for i, f in enumerate([b"=?ISO-8859-1?Q?Paragraph_=A7?= <p0@example.org>",
                                    b"p1@example.org (=?UTF-8?Q?=C2=A7_5_BGB?=)",
                                    b"\"Mitte \xa7 drin\" <p2@example.org>"])}
    code, out, buf, _ = uz("para_back", mails)
    abs_ = sorted(l for h, _ in zcmessages(buf) for l in h if l.startswith(b"ABS:"))
    want = sorted(("ABS: p%d@example.org (%s)" % (i, n.replace("§", "\x15"))).encode() for i, n in enumerate(names))
    check(abs_ == want, "18 -uz: %r" % abs_)


# 8: PPP mode without client mode never lets a later file replace an
# earlier one: such a run is refused and says why.
def case_ppp_one_file():
    news = zcmsg(["EMP: /DE/TEST", "BET: n", "MID: p1@box.zer"] + BASE, b"news\r\n")
    mail = zcmsg(["EMP: erna@example.org", "BET: m", "MID: p2@box.zer"] + BASE, b"mail\r\n")
    mail2 = zcmsg(["EMP: otto@example.org", "BET: m2", "MID: p3@box.zer"] + BASE, b"mail\r\n")
    for name, msgs, switches, ok in [("ppp_news_mail", [news, mail], ["-smtp"], False),
                                     ("ppp_two_mails", [mail, mail2], [], False),
                                     ("ppp_smtp_mails", [mail, mail2], ["-smtp"], True),
                                     ("ppp_news", [news], [], True)]:
        buf = os.path.join(WORK, name + ".zc")
        with open(buf, "wb") as f:
            f.write(b"".join(msgs))
        out = os.path.join(WORK, name + ".out")
        r = subprocess.run([BIN, "Torvik", "-zu", "-ppp", *switches, buf, out, "mypoint", "uucpserver"],
                           capture_output=True, cwd=WORK)
        check((r.returncode == 0) == ok, "8 %s: exit %d %r" % (name, r.returncode, r.stdout))
        if not ok:
            check(b"PPP-Modus" in r.stdout + r.stderr, "8 %s: no reason given %r" % (name, r.stdout))
            continue
        data = open(out, "rb").read() if os.path.exists(out) else b""
        for mid in re.findall(rb"MID: (\S+)", b"".join(msgs)):
            check(mid in data, "8 %s: %r missing from the output" % (name, mid))


# 5: the client's spool directory is a directory, with or without separator.
def case_client_dir():
    d = os.path.join(WORK, "client_sp")
    os.makedirs(d)
    buf = os.path.join(WORK, "client.zc")
    with open(buf, "wb") as f:
        f.write(zcmsg(["EMP: erna@example.org", "BET: m", "MID: c1@box.zer"] + BASE, b"mail\r\n"))
    r = subprocess.run([BIN, "Torvik", "-zu", "-client", "-smtp", buf, "client_sp", "mypoint", "uucpserver"],
                       capture_output=True, cwd=WORK)
    check(r.returncode == 0, "5: exit %d %r" % (r.returncode, r.stdout))
    inside = os.listdir(d)
    check(len(inside) == 1 and inside[0].startswith("M"), "5: client files %r" % inside)
    check(not [f for f in os.listdir(WORK) if f.startswith("client_spM")], "5: files beside the directory")


# 12: a refused argument is reported with its reason, then the help page;
# the console gets the locale's charset (code page 437 without a UTF-8
# locale) and Linux paths.
def case_refused_argument():
    for loc, text in (("C.UTF-8", "ungültige".encode()), ("C", b"ung\x81ltige"), ("POSIX", b"ung\x81ltige")):
        env = dict(os.environ, LANG=loc, LC_ALL=loc)
        r = subprocess.run([BIN, "Torvik", "-zu", "a", "b", "c", "d", "123456"], capture_output=True, cwd=WORK,
                           env=env)
        check(r.returncode == 1, "12 %s: exit %d" % (loc, r.returncode))
        check(text + b" Jobnummer: 123456" in r.stdout and b"dunrik Torvik -zu" in r.stdout, "12 %s: %r" % (loc, r.stdout))
        if loc == "C.UTF-8":
            try:
                r.stdout.decode("utf-8")
            except UnicodeDecodeError:
                check(False, "12: not UTF-8 %r" % r.stdout)
    src = os.path.join(WORK, "refused.zc")
    open(src, "wb").close()
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    r = subprocess.run([BIN, "Torvik", "-zu", src, "sub\\nospool", "own", "server"], capture_output=True,
                       cwd=WORK, env=env)
    check(r.returncode == 1 and "ungültiges Zielverzeichnis: sub/nospool/".encode() in r.stdout
          and b"\\" not in r.stdout, "12 path: %r" % r.stdout)


# 17: a decoded binary attachment is exactly the encoded bytes, also when an
# empty line follows the base64 text.
def case_binary_exact():
    mail = (b"From: a@example.org\nTo: b@example.org\nSubject: bin\nMessage-ID: <b1@x>\n"
            b"Date: Mon, 1 Jan 2024 12:00:00 +0000\nMIME-Version: 1.0\n"
            b"Content-Type: application/octet-stream; name=\"x.bin\"\n"
            b"Content-Transfer-Encoding: base64\n\nAAECAw==\n\n")
    code, out, buf, _ = uz("binexact", {"m1.mail": mail})
    msgs = zcmessages(buf)
    check(code == 0 and len(msgs) == 1, "17: exit %d, %d messages %r" % (code, len(msgs), out))
    if msgs:
        check(msgs[0][1] == b"\x00\x01\x02\x03", "17: body %r" % msgs[0][1])


# 10: ESMTP parameters after the address are no part of it.
def case_esmtp_parameters():
    smtp = (b"HELO x\nMAIL FROM:<s@x.example> SIZE=10 BODY=8BITMIME\nRCPT TO:<r@y.example> NOTIFY=NEVER\nDATA\n"
            b"From: s@x.example\nTo: r@y.example\nSubject: e\nMessage-ID: <e1@x>\n"
            b"Date: Mon, 1 Jan 2024 12:00:00 +0000\n\nbody\n.\nQUIT\n")
    code, out, buf, _ = uz("esmtp", [smtp])
    msgs = zcmessages(buf)
    check(code == 0 and len(msgs) == 1, "10: exit %d, %d messages" % (code, len(msgs)))
    heads = b"\n".join(b"\n".join(h) for h, _ in msgs)
    check(b"SIZE" not in heads and b"NOTIFY" not in heads, "10: parameters in the header %r" % heads)
    check(b"EMP: r@y.example" in heads, "10: recipient %r" % heads)


# 4: a multipart body is never decoded, whatever the top-level header says.
def case_multipart_not_decoded():
    body = (b"--bb\nContent-Type: text/plain\n\nHallo\n--bb\nContent-Type: application/octet-stream\n"
            b"Content-Transfer-Encoding: base64\n\nAAECAw==\n--bb--\n")
    for enc in (b"base64", b"quoted-printable"):
        mail = (b"From: a@example.org\nTo: b@example.org\nSubject: mp\nMessage-ID: <mp1@x>\n"
                b"Date: Mon, 1 Jan 2024 12:00:00 +0000\nMIME-Version: 1.0\n"
                b"Content-Type: multipart/mixed; boundary=\"bb\"\nContent-Transfer-Encoding: " + enc + b"\n\n" + body)
        code, out, buf, _ = uz("mp_" + enc.decode(), {"m1.mail": mail})
        msgs = zcmessages(buf)
        check(code == 0 and len(msgs) == 1, "4 %s: exit %d, %d messages" % (enc, code, len(msgs)))
        if msgs:
            check(msgs[0][1] == body.replace(b"\n", b"\r\n"), "4 %s: body %r" % (enc, msgs[0][1]))


# 20: duplicate references go, the order stays, and a long References
# field (40,000 ids, folded) is read in linear time.
def case_long_references():
    ids = [b"<r%d@example.org>" % i for i in range(40000)] + [b"<r5@example.org>", b"<r7@example.org>"]
    lines = [b" ".join(ids[i:i + 8]) for i in range(0, len(ids), 8)]
    mail = (b"From: a@example.org\nTo: b@example.org\nSubject: refs\nMessage-ID: <ref1@x>\n"
            b"Date: Mon, 1 Jan 2024 12:00:00 +0000\nReferences: " + b"\n\t".join(lines) + b"\n\nbody\n")
    code, out, buf, _ = uz("refs", {"m1.mail": mail})
    msgs = zcmessages(buf)
    check(code == 0 and len(msgs) == 1, "20: exit %d, %d messages" % (code, len(msgs)))
    if msgs:
        bez = [l[5:] for l in msgs[0][0] if l.startswith(b"BEZ: ")]
        want = [i[1:-1] for i in ids[:40000] if i not in (b"<r5@example.org>", b"<r7@example.org>")]
        want += [b"r5@example.org", b"r7@example.org"]
        check(bez == want, "20: %d references, first %r, last %r" % (len(bez), bez[:3], bez[-3:]))


# 9: a comma inside a quoted name separates nobody.
def case_cc_quoted():
    mail = (b"From: a@example.org\nTo: b@example.org\nCc: \"Doe, J\" <j@x.example>, other@y.example\n"
            b"Subject: cc\nMessage-ID: <cc1@x>\nDate: Mon, 1 Jan 2024 12:00:00 +0000\n\nbody\n")
    code, out, buf, _ = uz("cc", {"m1.mail": mail})
    msgs = zcmessages(buf)
    check(code == 0 and len(msgs) == 1, "9: exit %d, %d messages" % (code, len(msgs)))
    if msgs:
        kop = [l for l in msgs[0][0] if l.startswith(b"KOP: ")]
        check(len(kop) == 2 and kop[0].startswith(b"KOP: j@x.example") and kop[1] == b"KOP: other@y.example",
              "9: %r" % kop)


# 18: a message without id and date still gets a valid header.
def case_no_id_no_date():
    d = zu("noid", [zcmsg(["EMP: erna@example.org", "BET: ohne", "ABS: karl@box.zer", "ROT: box"], b"x\r\n"),
                    zcmsg(["EMP: /DE/TEST", "BET: ohne", "ABS: karl@box.zer", "ROT: box"], b"y\r\n")], "-smtp")
    smtp = files(d, b"HELO")
    news = files(d, b"#! rnews")
    check(len(smtp) == 1 and len(news) == 1, "18: files")
    raws = [smtp[0].split(b"\nDATA\n", 1)[1].rsplit(b"\n.\n", 1)[0]] if smtp else []
    raws += rnews_articles(news[0]) if news else []
    for raw in raws:
        check(b"Message-ID: <>" not in raw and b"\nDate: \n" not in raw, "18: empty fields %r" % raw[:300])
        msg = parse(raw)
        check(msg["Date"] is not None and msg["Date"].datetime is not None, "18: Date %r" % (msg["Date"],))
        check(not msg["Date"].defects, "18: Date defects %r" % (msg["Date"].defects,))


# 11: one "U-Content-Disposition" line, with the file name.
def case_one_disposition():
    for name, fields in (("filename", b"Content-Type: application/octet-stream\n"
                                      b"Content-Disposition: attachment; filename=\"report.pdf\"\n"),
                         ("ctname", b"Content-Type: application/octet-stream; name=\"report.pdf\"\n"
                                    b"Content-Disposition: attachment\n")):
        mail = (b"From: a@example.org\nTo: b@example.org\nSubject: d\nMessage-ID: <d1@x>\n"
                b"Date: Mon, 1 Jan 2024 12:00:00 +0000\nMIME-Version: 1.0\n" + fields +
                b"Content-Transfer-Encoding: base64\n\nAAECAw==\n")
        code, out, buf, _ = uz("disp_" + name, {"m1.mail": mail})
        msgs = zcmessages(buf)
        check(code == 0 and len(msgs) == 1, "11 %s: exit %d, %d messages" % (name, code, len(msgs)))
        if msgs:
            disp = [l for l in msgs[0][0] if l.upper().startswith(b"U-CONTENT-DISPOSITION:")]
            check(len(disp) == 1 and b"report.pdf" in disp[0] and b"attachment" in disp[0], "11 %s: %r" % (name, disp))


# 3: -noMIME keeps the fields a binary message needs.
def case_nomime_binary():
    data = bytes(range(256)) * 3
    d = zu("nomime", [zcmsg(["EMP: erna@example.org", "BET: bin", "MID: nm1@box.zer", "TYP: BIN", "FILE: data.bin"]
                            + BASE, data)], "-noMIME", "-smtp")
    smtp = files(d, b"HELO")
    check(len(smtp) == 1, "3: one SMTP batch")
    if not smtp:
        return
    raw = smtp[0].split(b"\nDATA\n", 1)[1].rsplit(b"\n.\n", 1)[0].replace(b"\n..", b"\n.")
    msg = parse(raw)
    check(msg["MIME-Version"] is not None, "3: no MIME-Version %r" % raw[:400])
    got = [p.get_content() for p in msg.walk() if p.get_content_maintype() == "application"]
    check(got == [data], "3: attachment not decodable (%d parts)" % len(got))


# 19: a raw 8-bit header in valid UTF-8 is read as UTF-8, other 8-bit text
# as windows-1252.
def case_raw_utf8_header():
    for name, subj in (("utf8", "Grüße".encode("utf-8")), ("cp1252", "Grüße".encode("cp1252"))):
        mail = (b"From: a@example.org\nTo: b@example.org\nSubject: " + subj + b"\nMessage-ID: <u1@x>\n"
                b"Date: Mon, 1 Jan 2024 12:00:00 +0000\n\nbody\n")
        code, out, buf, _ = uz("raw_" + name, {"m1.mail": mail})
        msgs = zcmessages(buf)
        check(code == 0 and len(msgs) == 1, "19 %s: exit %d" % (name, code))
        if msgs:
            bet = [l[5:] for l in msgs[0][0] if l.startswith(b"BET: ")]
            check(bet == ["Grüße".encode("cp437")], "19 %s: %r" % (name, bet))


# 6: 8-bit text without a charset of its own never turns into "?".
def case_8bit_without_charset():
    body = "Grüße aus dem Süden\r\n".encode("cp437")
    d = zu("eightbit", [zcmsg(["EMP: erna@example.org", "BET: t", "MID: e8@box.zer"] + BASE, body),
                        zcmsg(["EMP: /DE/TEST", "BET: t", "MID: e9@box.zer"] + BASE, body)], "-smtp")
    smtp = files(d, b"HELO")
    news = files(d, b"#! rnews")
    raws = [smtp[0].split(b"\nDATA\n", 1)[1].rsplit(b"\n.\n", 1)[0]] if smtp else []
    raws += rnews_articles(news[0]) if news else []
    check(len(raws) == 2, "6: %d messages" % len(raws))
    for raw in raws:
        text = parse(raw).get_content()
        check(text.rstrip("\n") == "Grüße aus dem Süden", "6: %r" % raw[-200:])


# 7: a file name beyond US-ASCII goes out in RFC 2231 form (UTF-8) and is
# read back from that form, also continued in sections and in another
# charset.
def case_rfc2231_filename():
    data = bytes(range(256))
    d = zu("fn2231", [zcmsg(["EMP: erna@example.org", "BET: bin", "MID: fn1@box.zer", "TYP: BIN", "FILE: Grüße résumé.bin"]
                            + BASE, data)], "-1522", "-smtp")
    smtp = files(d, b"HELO")
    check(len(smtp) == 1, "7: one SMTP batch")
    if smtp:
        raw = smtp[0].split(b"\nDATA\n", 1)[1].rsplit(b"\n.\n", 1)[0].replace(b"\n..", b"\n.")
        check(all(b < 0x80 for b in raw.split(b"\n\n", 1)[0]), "7: 8-bit bytes in the header %r" % raw[:600])
        msg = parse(raw)
        parts = [p for p in msg.walk() if p.get_content_maintype() == "application"]
        names = [p.get_filename() for p in parts]
        check(names == ["Grüße résumé.bin"], "7: file names %r" % names)
        check([p.get_content() for p in parts] == [data], "7: attachment not decodable")
        # And back in: the name arrives in code page 437.
        code, out, buf, _ = uz("fn2231_back", smtp)
        msgs = zcmessages(buf)
        check(code == 0 and len(msgs) == 1, "7 back: exit %d, %d messages" % (code, len(msgs)))
        if msgs:
            fil = [l[6:] for l in msgs[0][0] if l.upper().startswith(b"FILE: ")]
            check(fil == ["Grüße résumé.bin".encode("cp437")], "7 back: %r" % fil)
    for name, disp, want in (
            ("sections", b"attachment; filename*0*=UTF-8''Gr%C3%BC; filename*1*=%C3%9Fe; filename*2=.txt", "Grüße.txt"),
            ("latin1", b"attachment; filename*=iso-8859-1'de'%E4rger.txt", "ärger.txt"),
            ("plain", b"attachment; filename=\"plain.txt\"", "plain.txt")):
        mail = (b"From: a@example.org\nTo: b@example.org\nSubject: d\nMessage-ID: <f" + name.encode() + b"@x>\n"
                b"Date: Mon, 1 Jan 2024 12:00:00 +0000\nMIME-Version: 1.0\nContent-Type: application/octet-stream\n"
                b"Content-Disposition: " + disp + b"\nContent-Transfer-Encoding: base64\n\nAAECAw==\n")
        check(parse(mail).get_filename() == want, "7 %s: Python reads %r" % (name, parse(mail).get_filename()))
        code, out, buf, _ = uz("fn2231_" + name, {"m1.mail": mail})
        msgs = zcmessages(buf)
        check(code == 0 and len(msgs) == 1, "7 %s: exit %d" % (name, code))
        if msgs:
            fil = [l[6:] for l in msgs[0][0] if l.upper().startswith(b"FILE: ")]
            check(fil == [want.encode("cp437")], "7 %s: %r" % (name, fil))


CASES = [case_rfc2231_filename, case_8bit_without_charset, case_raw_utf8_header, case_nomime_binary, case_one_disposition, case_no_id_no_date, case_cc_quoted, case_long_references, case_multipart_not_decoded, case_esmtp_parameters, case_binary_exact, case_refused_argument, case_lone_lf, case_rnews_last_line, case_rnews_counts, case_compressed_by_magic, case_nomime_required, case_section_sign_names, case_ppp_one_file, case_client_dir]
for c in CASES:
    try:
        c()
    except Exception as e:  # a crash in one case is a failure of that case
        failures.append("%s: %r" % (c.__name__, e))
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
