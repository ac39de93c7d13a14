#!/usr/bin/env python3
# A small news server for the NNTP client's tests and benchmark. It speaks
# the commands the client uses (MODE READER, AUTHINFO USER/PASS, LIST,
# LIST NEWSGROUPS, NEWGROUPS, GROUP, ARTICLE, HEAD, POST, QUIT) over a
# spool in DIR: one directory per group, one file per article named by its
# number, LF line ends; DIR/newsgroups holds "group description" lines.
# A posted article is filed under each group of its Newsgroups header that
# exists; one whose Message-ID the spool has already is refused as a
# duplicate. Answers are read and written as a stream, so pipelined commands
# are answered in order (each answer written whole). Listens on a free loopback port (printed on
# standard output), serves clients one after another, ends on SIGTERM or
# after --lifetime seconds; every wait is bounded.
#
#   nntp_server.py DIR [--user U --password P] [--lifetime S]
import argparse
import os
import signal
import socket
import sys
import time

ap = argparse.ArgumentParser()
ap.add_argument("dir")
ap.add_argument("--user")
ap.add_argument("--password")
ap.add_argument("--lifetime", type=float, default=300)
args = ap.parse_args()
spool = os.path.abspath(args.dir)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))


def groups():
    return sorted(g for g in os.listdir(spool) if os.path.isdir(os.path.join(spool, g)))


def numbers(group):
    return sorted(int(n) for n in os.listdir(os.path.join(spool, group)) if n.isdigit())


def descriptions():
    p = os.path.join(spool, "newsgroups")
    if not os.path.exists(p):
        return {}
    r = {}
    for line in open(p, encoding="latin-1"):
        name, _, text = line.rstrip("\n").partition(" ")
        r[name] = text
    return r


def article_file(group, n):
    return os.path.join(spool, group, str(n))


def find_id(mid):
    for g in groups():
        for n in numbers(g):
            with open(article_file(g, n), "rb") as f:
                for line in f:
                    if line.strip() == b"":
                        break
                    if line.lower().startswith(b"message-id:") and line[11:].strip().decode("latin-1") == mid:
                        return g, n
    return None


def serve(conn):
    conn.settimeout(30)
    # Answers to pipelined requests go out at once, as a news server's do
    # (without this, each waits for the client's delayed acknowledgement).
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    rd = conn.makefile("rb")
    out = []

    def send(line):
        out.append(line.encode("latin-1") + b"\r\n")

    def flush():
        if out:
            conn.sendall(b"".join(out))
            out.clear()

    def readline():
        raw = rd.readline()
        if not raw:
            return None
        return raw.decode("latin-1").rstrip("\r\n")

    def sendarticle(path, head_only):
        with open(path, "rb") as f:
            data = f.read()
        for line in data.split(b"\n")[:-1] if data.endswith(b"\n") else data.split(b"\n"):
            if head_only and line == b"":
                break
            out.append((b"." + line if line.startswith(b".") else line) + b"\r\n")
        out.append(b".\r\n")

    authed = args.user is None
    pending_user = None
    group = None
    send("200 test news server, posting ok")
    flush()
    while True:
        line = readline()
        if line is None:
            return
        word, _, rest = line.partition(" ")
        cmd = word.upper()
        if cmd == "QUIT":
            send("205 bye")
            flush()
            return
        elif cmd == "AUTHINFO":
            kind, _, value = rest.partition(" ")
            if kind.upper() == "USER":
                pending_user = value
                send("381 password please")
            elif kind.upper() == "PASS":
                if pending_user == args.user and value == args.password:
                    authed = True
                    send("281 welcome")
                else:
                    send("481 rejected")
            else:
                send("501 what")
        elif not authed:
            send("480 authentication required")
        elif cmd == "MODE":
            send("200 reader mode")
        elif cmd == "LIST" and rest.upper().startswith("NEWSGROUPS"):
            wanted = rest[10:].strip()
            send("215 descriptions")
            for g, t in sorted(descriptions().items()):
                if not wanted or g == wanted:
                    send("%s %s" % (g, t))
            send(".")
        elif cmd == "LIST":
            send("215 list")
            for g in groups():
                ns = numbers(g)
                send("%s %d %d y" % (g, ns[-1] if ns else 0, ns[0] if ns else 1))
            send(".")
        elif cmd == "NEWGROUPS":
            send("231 new groups")
            send(".")
        elif cmd == "GROUP":
            if rest in groups():
                group = rest
                ns = numbers(group)
                send("211 %d %d %d %s" % (len(ns), ns[0] if ns else 1, ns[-1] if ns else 0, group))
            else:
                send("411 no such group")
        elif cmd in ("ARTICLE", "HEAD"):
            if rest.startswith("<"):
                found = find_id(rest)
                path = article_file(*found) if found else None
            else:
                path = article_file(group, int(rest)) if group and rest.isdigit() else None
            if path and os.path.exists(path):
                send("%d 0 %s" % (220 if cmd == "ARTICLE" else 221, rest))
                sendarticle(path, cmd == "HEAD")
            else:
                send("423 no such article")
        elif cmd == "POST":
            send("340 send it")
            flush()
            lines = []
            while True:
                l = readline()
                if l is None:
                    return
                if l == ".":
                    break
                lines.append(l[1:] if l.startswith(".") else l)
            targets = []
            for l in lines:
                if l == "":
                    break
                if l.lower().startswith("newsgroups:"):
                    targets = [g.strip() for g in l[11:].split(",") if g.strip() in groups()]
            mid = next((l[11:].strip() for l in lines if l.lower().startswith("message-id:")), None)
            if mid and any(mid in open(article_file(g, n), encoding="latin-1").read()
                           for g in groups() for n in numbers(g)):
                send("441 435 Duplicate")
            elif not targets:
                send("441 no such group")
            else:
                for g in targets:
                    ns = numbers(g)
                    with open(article_file(g, (ns[-1] if ns else 0) + 1), "w", encoding="latin-1") as f:
                        f.write("".join(l + "\n" for l in lines))
                send("240 posted")
        else:
            send("500 unknown command")
        flush()


def main():
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(4)
    srv.settimeout(1)
    print(srv.getsockname()[1], flush=True)
    end = time.time() + args.lifetime
    while time.time() < end:
        try:
            conn, _ = srv.accept()
        except socket.timeout:
            continue
        try:
            serve(conn)
        except OSError:
            pass
        finally:
            conn.close()


main()
