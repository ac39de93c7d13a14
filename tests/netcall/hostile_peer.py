#!/usr/bin/env python3
# Broken and hostile mail and news servers for the netcall tests. Listens on
# a free loopback port (printed on standard output) and serves one client
# after the other, each by the next word of the plan ("good" once the plan
# is used up):
#   hostile_peer.py PROTO MAILDIR PLAN [--bigline N]
# PROTO is pop3, imap, nntp or smtp. MAILDIR holds the mailbox: one file
# per mail, served in name order; a mail deleted (POP3 QUIT, IMAP EXPUNGE)
# is removed there; SMTP writes what it accepts there as in.N. With
# --bigline N, the second mail gets a header line of N bytes (made on the
# fly, nothing held). Plan words:
#   good          a correct server
#   refuse        closes at once, before any greeting
#   drop-retr-K   (POP3) the answer to RETR K stops in the middle and the
#                 connection closes
#   literal-flood (IMAP) every FETCH is answered by a literal of 4 GiB
#                 announced, then lines without end, also after LOGOUT
#   noend         (NNTP) an article sent without its end: the connection
#                 closes in the middle
#   untagged-flood (IMAP) every FETCH is answered by untagged lines without
#                 end
#   uidl-flood    (POP3) the id list never ends
#   reply-flood   (SMTP) the answer to EHLO goes on with "250-" lines
#   silent-retr   (POP3) RETR gets no answer at all
#   drop-354      (SMTP) closes after answering DATA with 354
#   drop-dot      (SMTP) closes after the mail's "." without an answer
#   drop-fetch-K  (IMAP) the literal of FETCH K stops in the middle and the
#                 connection closes
#   greet-escapes the greeting refuses the client ("go away") with terminal
#                 control sequences in it (window title, clear screen,
#                 cursor, colour), then the connection closes
#   refuse-retr-K (POP3) RETR K is refused ("-ERR mail K is locked" and a
#                 colour sequence)
#   refuse-fetch-K (IMAP) FETCH K is refused ("NO mail K is locked" and a
#                 colour sequence)
#   drop-store    (IMAP) the connection closes after the answer to the
#                 first STORE
# IMAP flags stay with the mails from one client to the next; SEARCH lists
# the mails not flagged \Seen, EXPUNGE removes those flagged \Deleted.
# Every line received is appended to MAILDIR/transcript. Every wait is
# bounded (a client silent for 20 s is dropped; the server ends after 120 s
# or on SIGTERM), and a flood sends at most 1 GiB.
import os
import signal
import socket
import sys
import time

proto, maildir, plan = sys.argv[1], sys.argv[2], [w for w in sys.argv[3].split(",") if w]
bigline = 0
if "--bigline" in sys.argv:
    bigline = int(sys.argv[sys.argv.index("--bigline") + 1])

transcript = open(os.path.join(maildir, "transcript"), "a", encoding="latin-1")


class Closed(Exception):
    pass


# What a hostile greeting carries behind its refusal: a window title, a
# cleared screen, the cursor moved, red text, a bell.
ESCAPES = "\x1b]0;pwned\x07\x1b[2J\x1b[5;10H\x1b[31mRED\x07"
REFUSALS = {"pop3": "-ERR go away", "imap": "* BYE go away", "nntp": "502 go away", "smtp": "554 go away"}


# What a refusing server says: words, then a colour sequence.
LOCKED = "mail %d is locked\x1b[31m"

# The IMAP flags of each mail, kept across connections.
imapflags = {}


def sequence(text):
    # The numbers of an IMAP sequence set such as "1:3,5".
    nrs = []
    for part in text.split(","):
        a, _, b = part.partition(":")
        nrs.extend(range(int(a), int(b or a) + 1))
    return nrs


def mails():
    return sorted(n for n in os.listdir(maildir) if n.startswith("m"))


def mailchunks(name, index):
    # The mail's lines (CR LF, dot-stuffed), in pieces; the second mail of
    # a --bigline box carries the big header line.
    with open(os.path.join(maildir, name), "rb") as f:
        data = f.read().replace(b"\r\n", b"\n").split(b"\n")
    if data and data[-1] == b"":
        data.pop()
    for i, line in enumerate(data):
        if bigline and index == 2 and i == 1:
            yield b"X-Big: "
            left = bigline
            block = b"y" * 65536
            while left > 0:
                yield block[:left]
                left -= len(block)
            yield b"\r\n"
        yield line + b"\r\n"


def mailsize(name, index):
    return sum(len(c) for c in mailchunks(name, index))


class Conn:
    def __init__(self, sock):
        self.sock = sock
        sock.settimeout(20)
        self.reader = sock.makefile("rb")

    def send(self, text):
        self.sock.sendall(text.encode("latin-1") + b"\r\n")

    def readline(self):
        raw = self.reader.readline(65536)
        if not raw:
            raise Closed()
        line = raw.decode("latin-1").rstrip("\r\n")
        transcript.write(line + "\n")
        transcript.flush()
        return line

    def flood(self, text, limit=1 << 30):
        chunk = (text + "\r\n").encode("latin-1") * 1000
        sent = 0
        while sent < limit:
            self.sock.sendall(chunk)
            sent += len(chunk)


def pop3(c, mode):
    c.send("+OK hostile POP3 ready")
    boxmails = mails()
    deleted = set()
    while True:
        line = c.readline()
        cmd, _, arg = line.partition(" ")
        cmd = cmd.upper()
        if cmd in ("USER", "PASS", "NOOP", "RSET"):
            c.send("+OK")
        elif cmd == "STAT":
            c.send("+OK %d %d" % (len(boxmails), sum(mailsize(m, i + 1) for i, m in enumerate(boxmails))))
        elif cmd == "UIDL":
            c.send("+OK")
            if mode == "uidl-flood":
                c.flood("1 flood")
                return
            for i, m in enumerate(boxmails):
                c.send("%d %s" % (i + 1, m))
            c.send(".")
        elif cmd == "LIST":
            n = int(arg)
            c.send("+OK %d %d" % (n, mailsize(boxmails[n - 1], n)))
        elif cmd == "RETR":
            n = int(arg)
            if mode == "refuse-retr-%d" % n:
                c.send("-ERR " + LOCKED % n)
                continue
            if mode == "silent-retr":
                c.readline()
                return
            c.send("+OK")
            cut = mode == "drop-retr-%d" % n
            for piece in mailchunks(boxmails[n - 1], n):
                c.sock.sendall(piece)
                if cut:
                    return
            c.send(".")
        elif cmd == "DELE":
            deleted.add(boxmails[int(arg) - 1])
            c.send("+OK")
        elif cmd == "QUIT":
            for m in deleted:
                os.remove(os.path.join(maildir, m))
            c.send("+OK bye")
            return
        else:
            c.send("-ERR unknown")


def imap(c, mode):
    c.send("* OK hostile IMAP ready")
    boxmails = mails()
    flags = imapflags
    while True:
        line = c.readline()
        tag, _, rest = line.partition(" ")
        cmd, _, arg = rest.partition(" ")
        cmd = cmd.upper()
        if cmd == "LOGIN":
            c.send(tag + " OK logged in")
        elif cmd == "SELECT":
            c.send("* %d EXISTS" % len(boxmails))
            c.send(tag + " OK [READ-WRITE] selected")
        elif cmd == "SEARCH":
            unseen = [i + 1 for i, m in enumerate(boxmails) if "\\Seen" not in flags.get(m, set())]
            c.send("* SEARCH " + " ".join(str(n) for n in unseen))
            c.send(tag + " OK done")
        elif cmd == "FETCH":
            n = int(arg.split(" ")[0])
            if mode == "refuse-fetch-%d" % n:
                c.send(tag + " NO " + LOCKED % n)
                continue
            if mode == "untagged-flood":
                c.flood("* OK flood")
                return
            if mode == "literal-flood":
                c.send("* %d FETCH (BODY[] {4294967296}" % n)
                c.flood("* OK still sending")
                return
            data = b"".join(mailchunks(boxmails[n - 1], n))
            if mode == "drop-fetch-%d" % n:
                c.sock.sendall(b"* %d FETCH (BODY[] {%d}\r\n" % (n, len(data)) + data[: len(data) // 2])
                return
            c.sock.sendall(b"* %d FETCH (BODY[] {%d}\r\n" % (n, len(data)) + data + b")\r\n")
            c.send(tag + " OK done")
        elif cmd == "STORE":
            for n in sequence(arg.split(" ")[0]):
                flags.setdefault(boxmails[n - 1], set()).update(arg.split("(")[-1].rstrip(")").split())
            c.send(tag + " OK stored")
            if mode == "drop-store":
                return
        elif cmd == "EXPUNGE":
            for m, f in flags.items():
                if "\\Deleted" in f and os.path.exists(os.path.join(maildir, m)):
                    os.remove(os.path.join(maildir, m))
            c.send(tag + " OK expunged")
        elif cmd == "LOGOUT":
            c.send("* BYE")
            c.send(tag + " OK bye")
            return
        else:
            c.send(tag + " BAD unknown")


def nntp(c, mode):
    c.send("200 hostile news ready, posting ok")
    boxmails = mails()
    while True:
        line = c.readline()
        cmd, _, arg = line.partition(" ")
        cmd = cmd.upper()
        if cmd == "MODE":
            c.send("200 ok")
        elif cmd == "GROUP":
            c.send("211 %d 1 %d %s" % (len(boxmails), len(boxmails), arg))
        elif cmd in ("ARTICLE", "HEAD"):
            n = int(arg) if arg.isdigit() else 1
            c.send("220 %d <a%d@peer> article" % (n, n))
            for piece in mailchunks(boxmails[n - 1], n):
                c.sock.sendall(piece)
                if mode == "noend":
                    return
            c.send(".")
        elif cmd == "QUIT":
            c.send("205 bye")
            return
        else:
            c.send("500 unknown")


def smtp(c, mode):
    c.send("220 hostile ESMTP ready")
    count = len([n for n in os.listdir(maildir) if n.startswith("in.")])
    while True:
        line = c.readline()
        cmd = line[:4].upper()
        if cmd in ("HELO", "EHLO"):
            if mode == "reply-flood":
                c.flood("250-flood")
                return
            c.send("250 hello")
        elif cmd in ("MAIL", "RCPT", "RSET", "NOOP"):
            c.send("250 ok")
        elif cmd == "DATA":
            c.send("354 go ahead")
            if mode == "drop-354":
                return
            body = []
            while True:
                l = c.readline()
                if l == ".":
                    break
                body.append(l)
            if mode == "drop-dot":
                return
            count += 1
            with open(os.path.join(maildir, "in.%d" % count), "w", encoding="latin-1") as f:
                f.write("\n".join(body) + "\n")
            c.send("250 accepted")
        elif cmd == "QUIT":
            c.send("221 bye")
            return
        else:
            c.send("500 unknown")


serve = {"pop3": pop3, "imap": imap, "nntp": nntp, "smtp": smtp}[proto]
signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(4)
print(srv.getsockname()[1], flush=True)
end = time.monotonic() + 120
while time.monotonic() < end:
    srv.settimeout(max(0.1, end - time.monotonic()))
    try:
        sock, _ = srv.accept()
    except OSError:
        break
    mode = plan.pop(0) if plan else "good"
    transcript.write("== %s\n" % mode)
    transcript.flush()
    try:
        if mode == "greet-escapes":
            Conn(sock).send(REFUSALS[proto] + ESCAPES)
        elif mode != "refuse":
            serve(Conn(sock), mode)
    except (Closed, OSError):
        pass
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    sock.close()
