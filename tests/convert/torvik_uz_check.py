#!/usr/bin/env python3
"""Checks a ZConnect buffer written by `dunrik Torvik -uz`.

torvik_uz_check.py inputs ORIGDIR BUFFER NEWSCOPIES
    the messages of the spool made by mkinput.py (parsed by Python's email
    package) against the buffer: sender, subject, id, date, references,
    recipients and the decoded body bytes.
torvik_uz_check.py stage SPOOL INDIR
    copies what `-zu` wrote into SPOOL as the peer receives it: execute
    files without ".OUT", data files under their local spool names.
torvik_uz_check.py roundtrip ORIG BUFFER
    every message of the ZConnect buffer ORIG is in BUFFER with the same
    sender, recipients, subject, id, references, date and body.
"""
import email
import email.policy
import os
import shutil
import sys
from collections import defaultdict
from email.header import decode_header, make_header
from email.utils import parseaddr, parsedate_to_datetime
import datetime


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def read_zc(path):
    """The messages of a ZConnect buffer: (header dict of lists, body)."""
    data = open(path, "rb").read()
    out, pos = [], 0
    while pos < len(data):
        end = data.index(b"\r\n\r\n", pos)
        hd = defaultdict(list)
        for line in data[pos:end].split(b"\r\n"):
            k, _, v = line.partition(b":")
            hd[k.decode().upper()].append(v.strip().decode("cp437"))
        n = int(hd["LEN"][0])
        out.append((hd, data[end + 4:end + 4 + n]))
        pos = end + 4 + n
    return out


def addr(abs_value):
    return abs_value.split(" (")[0]


def utc14(date):
    d = parsedate_to_datetime(date).astimezone(datetime.timezone.utc)
    return d.strftime("%Y%m%d%H%M%S")


def ids(value):
    return [x.strip("<>") for x in (value or "").split()]


def expect(raw, mail, emp=None):
    m = email.message_from_bytes(raw, policy=email.policy.compat32)
    body = m.get_payload(decode=True).replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    subj = str(make_header(decode_header(m["Subject"])))
    return {"abs": parseaddr(m["From"])[1], "bet": subj.encode("cp437").decode("cp437"),
            "mid": m["Message-ID"].strip("<>"), "eda": utc14(m["Date"]), "bez": ids(m["References"]),
            "body": body, "mail": mail, "emp": emp or m["To"]}


def split_batch(data):
    arts, pos = [], 0
    while pos < len(data):
        nl = data.index(b"\n", pos)
        n = int(data[pos + 9:nl])
        arts.append(data[nl + 1:nl + 1 + n])
        pos = nl + 1 + n
    return arts


def split_bsmtp(data):
    mails, cur = [], None
    for line in data.split(b"\n"):
        if cur is None:
            if line == b"DATA":
                cur = []
        elif line == b".":
            mails.append(b"\n".join(cur) + b"\n")
            cur = None
        else:
            cur.append(line[1:] if line.startswith(b".") else line)
    return mails


def drop_from(data):
    return data.split(b"\n", 1)[1]


def inputs(orig, buffer, copies):
    # rmail and batched SMTP deliver to the envelope recipient; the client's
    # mail file has none and keeps the header's.
    want = [expect(drop_from(open(f"{orig}/D-C00030", "rb").read()), True, "point@my.site"),
            expect(drop_from(open(f"{orig}/client.mail", "rb").read()), True)]
    want += [expect(m, True, "point@my.site") for m in split_bsmtp(open(f"{orig}/bsmtp1", "rb").read())]
    want += [expect(a, False) for a in split_batch(open(f"{orig}/news.batch", "rb").read())] * copies
    got = read_zc(buffer)
    if len(got) != len(want):
        fail(f"{len(got)} messages, expected {len(want)}")
    left = defaultdict(list)
    for hd, body in got:
        left[hd["MID"][0]].append((hd, body))
    for w in want:
        if not left[w["mid"]]:
            fail(f"message {w['mid']} missing")
        hd, body = left[w["mid"]].pop()
        for key, value in (("ABS", w["abs"]), ("BET", w["bet"]), ("EDA", w["eda"])):
            v = addr(hd[key][0]) if key == "ABS" else hd[key][0][:14] if key == "EDA" else hd[key][0]
            if v != value:
                fail(f"{w['mid']}: {key} {v!r} != {value!r}")
        if hd["BEZ"] != w["bez"]:
            fail(f"{w['mid']}: BEZ {hd['BEZ']} != {w['bez']}")
        if body != w["body"]:
            fail(f"{w['mid']}: body differs:\n{body[:300]!r}\n{w['body'][:300]!r}")
        emp = hd["EMP"][0]
        if w["mail"] and emp != w["emp"]:
            fail(f"{w['mid']}: EMP {emp}")
        if not w["mail"] and emp.lower() != "/de/test/linux":
            fail(f"{w['mid']}: EMP {emp}")


def u2dosfile(name):
    last = name[-5:]
    bits = sum(1 << i for i, c in enumerate(last[-4:]) if "A" <= c <= "Z")
    return (name[0] + "-" + last + "0123456789ABCDEF"[bits]).upper()


def stage(spool, indir):
    os.makedirs(indir, exist_ok=True)
    for x in sorted(os.listdir(spool)):
        if not x.startswith("X-"):
            continue
        lines = open(f"{spool}/{x}").read().splitlines()
        f = [l[2:] for l in lines if l.startswith("F ")][0]
        # -zu wrote the data file the job names as D-<number>.OUT
        num = f[-4:]
        shutil.copy(f"{spool}/D-{num}.OUT", f"{indir}/{u2dosfile(f)}")
        shutil.copy(f"{spool}/{x}", f"{indir}/{x[:-4]}")


def roundtrip(orig, buffer):
    want = read_zc(orig)
    got = defaultdict(list)
    for hd, body in read_zc(buffer):
        got[hd["MID"][0]].append((hd, body))
    for hd, body in want:
        mid = hd["MID"][0]
        copies = got.get(mid)
        if not copies:
            fail(f"{mid} missing")
        emp = sorted(e for c in copies for e in c[0]["EMP"])
        if [e.lower() for e in emp] != sorted(e.lower() for e in hd["EMP"]):
            fail(f"{mid}: EMP {emp} != {hd['EMP']}")
        for g, gbody in copies:
            for key in ("BET", "BEZ"):
                if g[key] != hd[key]:
                    fail(f"{mid}: {key} {g[key]} != {hd[key]}")
            if addr(g["ABS"][0]) != addr(hd["ABS"][0]):
                fail(f"{mid}: ABS {g['ABS']} != {hd['ABS']}")
            if g["EDA"][0][:14] != hd["EDA"][0][:14]:
                fail(f"{mid}: EDA {g['EDA']} != {hd['EDA']}")
            if gbody != body:
                fail(f"{mid}: body {gbody!r} != {body!r}")


if __name__ == "__main__":
    if sys.argv[1] == "inputs":
        inputs(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif sys.argv[1] == "stage":
        stage(sys.argv[2], sys.argv[3])
    else:
        roundtrip(sys.argv[2], sys.argv[3])
    print("OK")
