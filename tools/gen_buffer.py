#!/usr/bin/env python3
"""Writes a large synthetic ZConnect buffer for tests and benchmarks.

Messages go to a set of boards, some are crossposted to several boards,
some are private mail to the point's own address, some repeat an earlier
message id (duplicates), and replies carry a reference to an earlier one.
Body sizes follow a long-tailed distribution up to --maxsize (1 MB by
default). With --maildir the same messages are also written as a Maildir
(one RFC 5322 file each), for tools that read mail that way.

  gen_buffer.py --count 20000 --out big.zer [--maildir dir] [--seed 1]
"""
import argparse
import os
import random


def body_size(rng, maxsize):
    # Most messages are small, a few are large: a Pareto tail, capped.
    return min(maxsize, int(200 * rng.paretovariate(1.3)))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--count", type=int, default=20000)
    ap.add_argument("--out", required=True)
    ap.add_argument("--boards", type=int, default=200)
    ap.add_argument("--crosspost", type=float, default=0.05, help="share of crossposted board messages")
    ap.add_argument("--mail", type=float, default=0.10, help="share of private mail")
    ap.add_argument("--dupes", type=float, default=0.01, help="share of repeated message ids")
    ap.add_argument("--maxsize", type=int, default=1 << 20)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--prefix", default="g", help="message ids begin with this")
    ap.add_argument("--maildir", help="also write the messages as a Maildir here")
    a = ap.parse_args()

    rng = random.Random(a.seed)
    boards = ["/gen/%s/b%d" % (("de", "en", "misc")[i % 3], i) for i in range(a.boards)]
    ids = []
    words = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
             "incididunt ut labore et dolore magna aliqua").split()
    if a.maildir:
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(a.maildir, sub), exist_ok=True)
    with open(a.out, "wb") as out:
        for i in range(a.count):
            r = rng.random()
            if r < a.mail:
                emp = ["me@point.example.org"]
            elif r < a.mail + a.crosspost:
                emp = rng.sample(boards, rng.randint(2, 4))
            else:
                emp = [rng.choice(boards)]
            if ids and rng.random() < a.dupes:
                mid = rng.choice(ids)
            else:
                mid = "%s%d.%d@gen.example.org" % (a.prefix, a.seed, i)
                ids.append(mid)
            sender = "user%d@site%d.example.org" % (rng.randrange(500), rng.randrange(50))
            subject = " ".join(rng.choice(words) for _ in range(rng.randint(2, 6)))
            day = 1 + i % 28
            head = ["EMP: %s" % e for e in emp]
            head += ["ABS: %s (Gen User)" % sender, "BET: %s" % subject,
                     "EDA: 202611%02d%02d%02d00W+0" % (day, i % 24, i % 60), "MID: %s" % mid, "ROT: gen"]
            if len(ids) > 1 and rng.random() < 0.4:
                head.append("BEZ: %s" % rng.choice(ids[:-1]))
            n = body_size(rng, a.maxsize)
            line = (" ".join(rng.choice(words) for _ in range(10)) + "\r\n").encode()
            body = (line * (n // len(line) + 1))[:n]
            head.append("LEN: %d" % len(body))
            out.write(("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + body)
            if a.maildir:
                rfc = ["From: %s" % sender, "To: %s" % ", ".join(emp), "Subject: %s" % subject,
                       "Message-ID: <%s>" % mid, "Date: %02d Nov 2026 %02d:%02d:00 +0000" % (day, i % 24, i % 60)]
                with open(os.path.join(a.maildir, "cur", "%d.%d.gen:2," % (a.seed, i)), "wb") as m:
                    m.write(("\n".join(rfc) + "\n\n").encode("latin-1") + body.replace(b"\r\n", b"\n"))


if __name__ == "__main__":
    main()
