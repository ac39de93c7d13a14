#!/usr/bin/env bash
# Compares the output of `dunrik Torvik -zu` of two binaries: every spool
# file (batch, data, execute and command files, names included) and the
# exit code, on the scale buffers, the test buffer, buffers of varied
# messages (8-bit text in many charsets, binary and multipart mails, long
# header lines, file-server requests, large bodies) under several switch
# sets, on headers with one very long field each (these timed) and on a few
# hundred damaged buffers.
#   bench/torvik_zu_compare.sh REFERENCE-BINARY [BINARY] [DAMAGED-COUNT]
# BINARY defaults to the release build in build/bench (built here).
# Not part of the test run: a speed change is checked against the binary
# it started from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
ref=$(realpath "${1:?usage: $0 REFERENCE-BINARY [BINARY] [DAMAGED-COUNT]}")
new=${2:-}
damaged=${3:-300}
if [ -z "$new" ]; then
  bench_build dunrik
  new="$build/dunrik"
fi
new=$(realpath "$new")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$damaged" <<'PY'
import random, sys
rnd = random.Random(54)
damaged = int(sys.argv[1])

def msg(lines, body):
    return b"".join(l + b"\r\n" for l in lines) + b"LEN: %d\r\n\r\n" % len(body) + body

def scale(n, news_only=False):
    body = b"".join(b"Zeile %d des Textes, etwas Inhalt zum Umsetzen.\r\n" % i for i in range(20))
    out = []
    for i in range(n):
        emp = b"user%d@example.org" % i if i % 10 < 3 and not news_only else b"/DE/TEST/GRUPPE%d" % (i % 7)
        out.append(msg([b"EMP: " + emp, b"ABS: karl@box.zer (Karl Mueller)", b"BET: Nachricht %d" % i,
                        b"EDA: 20240101120000W+1", b"MID: m%d@box.zer" % i, b"ROT: box"], body))
    return b"".join(out)

charsets = [b"", b"ISO1", b"ISO-8859-1", b"ISO-8859-2", b"ISO-8859-15", b"UTF-8", b"windows-1252",
            b"KOI8-R", b"IBM850", b"US-ASCII", b"bogus"]
xcharsets = [b"", b"ISO-8859-1", b"UTF-8", b"US-ASCII", b"ISO-8859-2", b"windows-1251", b"UTF-7",
             b"KOI8-R", b"IBM437", b"bogus"]

def text(n):
    # Lines of ASCII with 8-bit bytes, dots at line starts, lone CRs and LFs.
    parts = []
    while sum(map(len, parts)) < n:
        k = rnd.random()
        if k < 0.5:
            parts.append(rnd.choice([b"Gr\x81\xe1e ", b"Zeile ", b"..Punkt", b".", b"\xe4\xf6\xfc\xdf",
                                     b"\xc3\xa4\xc3\xb6 ", b"\xe2\x82\xac", b"\xc3", b"=3D ", b"From x "]))
        elif k < 0.8:
            parts.append(b"\r\n")
        elif k < 0.85:
            parts.append(rnd.choice([b"\r", b"\n", b"\r\r\n", b"\t", b"\x00", b"\x1a"]))
        else:
            parts.append(bytes(rnd.randrange(32, 127) for _ in range(rnd.randrange(1, 200))))
    return b"".join(parts)

def varied(n):
    out = []
    for i in range(n):
        emps = []
        for _ in range(rnd.choice([1, 1, 1, 2, 3])):
            emps.append(rnd.choice([b"/DE/TEST/Linux", b"/T-NETZ/TEST", b"erna@example.org",
                                    b"otto@example.net", b"UUCP-Fileserver@uucpserver",
                                    b"Otto Normal <otto@example.net>"]))
        lines = [b"EMP: " + e for e in emps]
        lines += [b"ABS: " + rnd.choice([b"karl@box.zer (Karl M\x81ller)", b"karl@box.zer", b"karl@box.zer (" + b"x" * 300 + b")"]),
                  b"BET: " + rnd.choice([b"REQUEST", b"Gr\x81\xe1e", b"Re: " + b"lang " * 120, b"Frage", b"=?iso-8859-1?q?x?="]),
                  b"EDA: 2024%02d%02d1200%02dW+1" % (rnd.randrange(1, 13), rnd.randrange(1, 29), rnd.randrange(60)),
                  b"MID: v%d@box.zer" % i, b"ROT: box"]
        if rnd.random() < 0.5:
            lines.append(b"BEZ: " + rnd.choice([b"p@x", b"ref%d.%s@old.example" % (i, b"x" * 60)]))
        if rnd.random() < 0.3:
            lines += [b"BEZ: r%d@old.example" % k for k in range(rnd.randrange(1, 40))]
        cs = rnd.choice(charsets)
        if cs:
            lines.append(b"CHARSET: " + cs)
        xcs = rnd.choice(xcharsets)
        if xcs:
            lines.append(b"X-Charset: " + xcs)
        if rnd.random() < 0.2:
            lines.append(b"X-Sonstwas: " + b"y" * rnd.randrange(1, 1200))
        if rnd.random() < 0.1:
            lines.append(b"ANTWORT-AN: reply@example.org")
        if rnd.random() < 0.1:
            lines.append(b"DISKUSSION-IN: /DE/TEST/Linux")
        if rnd.random() < 0.1:
            lines.append(b"ORG: Verein f\x81r Tests")
        kind = rnd.random()
        if kind < 0.15:
            lines += [b"TYP: BIN", b"FILE: data%d.bin" % i]
            body = bytes(rnd.randrange(256) for _ in range(rnd.choice([0, 1, 57, 300, 5000, 70000])))
        elif kind < 0.25:
            lines += [b"MIME-TYPE: text/html; charset=" + rnd.choice([b"iso-8859-1", b"utf-8"]),
                      b"MIME-ENCODING: " + rnd.choice([b"quoted-printable", b"8bit", b"base64"])]
            body = text(rnd.choice([10, 500, 3000]))
        elif kind < 0.3:
            lines += [b"MIME-TYPE: multipart/mixed; boundary=\"xyz\""]
            body = (b"--xyz\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\nTeil eins \xe4\r\n"
                    b"--xyz\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                    b"AAECAwQF\r\n--xyz--\r\n")
        else:
            body = text(rnd.choice([0, 5, 80, 900, 4000, 70000, 140000]) if rnd.random() < 0.97 else 300000)
        out.append(msg(lines, body))
    return b"".join(out)

def damage(buf):
    b = bytearray(buf)
    for _ in range(rnd.choice([1, 1, 2, 5])):
        k = rnd.random()
        if k < 0.3:
            del b[rnd.randrange(len(b)):]
        elif k < 0.6:
            b[rnd.randrange(len(b))] = rnd.randrange(256)
        elif k < 0.8:
            p = rnd.randrange(len(b))
            b[p:p] = bytes(rnd.randrange(256) for _ in range(rnd.randrange(1, 20)))
        else:
            # a LEN line that lies
            s = bytes(b)
            p = s.find(b"LEN: ", rnd.randrange(len(s)))
            if p >= 0:
                b[p + 5:p + 6] = rnd.choice([b"9", b"0", b"-", b"99999999", b""])
        if not b:
            break
    return bytes(b)

open("scale10k.zc", "wb").write(scale(10000))
open("scale100k.zc", "wb").write(scale(100000))
open("news10k.zc", "wb").write(scale(10000, True))
for k in range(4):
    open("varied%d.zc" % k, "wb").write(varied(60))
# Headers with one very long field each (a line is at most 1 MiB): the
# writer's work must grow linearly with them.
words = [b"Wort%d" % i for i in range(120000)]
longs = {
    "keywords": [b"STICHWORT: " + w for w in words],
    "summary": [b"ZUSAMMENFASSUNG: " + b" ".join(words[:100000])],
    "references": [b"BEZ: ref%d.%d@example.org" % (i, rnd.randrange(10**9)) for i in range(40000)],
    "boards": [b"EMP: /DE/TEST/G%d" % i for i in range(100000)],
    "addresses": [b"EMP: u%d@example.org" % i for i in range(3000)],
    "path": [b"O-ROT: host%d" % i for i in range(100000)],
}
for name, lines in longs.items():
    head = [b"ABS: karl@box.zer (Karl Mueller)", b"BET: lang", b"EDA: 20240101120000W+1", b"MID: l@box.zer",
            b"ROT: box"]
    if name not in ("boards", "addresses"):
        head.insert(0, b"EMP: /DE/TEST/LANG")
    open("long-%s.zc" % name, "wb").write(msg(head + lines, b"Text\r\n"))
small = [varied(rnd.randrange(1, 6)) for _ in range(20)]
for k in range(damaged):
    open("damaged%03d.zc" % k, "wb").write(damage(rnd.choice(small)))
PY
cat >normalise.py <<'PY'
import os, re, sys
date = re.compile(rb"^(\t  )\d{1,2} \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}(\r?)$", re.M)
boundary = re.compile(rb"----=_NextPart_[A-Z]{10,29}")
def norm(b):
    b = date.sub(rb"\1CONVERSION-TIME\2", b)
    # A header line with a longer boundary may be folded before it.
    b = re.sub(rb';\r?\n[ \t]+(boundary="----=_NextPart_)', rb"; \1", b)
    return boundary.sub(b"----=_NextPart_BOUNDARY", b)
for top in sys.argv[1:]:
    anyboundary = False
    for d, _, files in os.walk(top):
        for f in files:
            p = os.path.join(d, f)
            b = open(p, "rb").read()
            anyboundary = anyboundary or boundary.search(b) is not None
            if b.startswith(b"#! rnews "):
                out, pos = [], 0
                while pos < len(b):
                    nl = b.index(b"\n", pos)
                    m = re.match(rb"#! rnews (\d+)$", b[pos:nl])
                    if not m:
                        out.append(norm(b[pos:]))
                        break
                    n = int(m.group(1))
                    art = norm(b[nl + 1:nl + 1 + n])
                    out.append(b"#! rnews %d\n" % len(art) + art)
                    pos = nl + 1 + n
                n = b"".join(out)
            else:
                n = norm(b)
            if n != b:
                open(p, "wb").write(n)
    if anyboundary:
        for d, _, files in os.walk(top):
            for f in files:
                if f.startswith("C-"):
                    p = os.path.join(d, f)
                    b = open(p, "rb").read()
                    open(p, "wb").write(re.sub(rb'"" \d+', b'"" SIZE', b))
PY
cp "$root/tests/data/torvik_zu/buffer.zc" test.zc
cp "$root/tests/data/zconnect/buffer.zc" zconnect.zc

fails=0
runs=0
# compare NAME BUFFER SWITCHES...: runs both binaries, compares exit codes
# and spool directories.
compare() {
  local name=$1 buf=$2; shift 2
  local d rc=() times=()
  for side in ref new; do
    d="$side/$name"
    mkdir -p "$d/spool"
    local bin=$ref
    [ $side = new ] && bin=$new
    local dest="spool"
    for s in "$@"; do [ "$s" = -ppp ] && dest="spool/ppp.txt"; done
    set +e
    local t0=$EPOCHREALTIME
    (cd "$d" && timeout 300 "$bin" Torvik -zu "$@" "$work/$buf" "$dest" mypoint uucpserver 4C >out.txt 2>&1)
    rc+=($?)
    times+=("$(python3 -c "print(f'{$EPOCHREALTIME - $t0:.3f}')")")
    set -e
    rm -f "$d/DEBUGLOG.TXT"
  done
  runs=$((runs + 1))
  # What may differ between two runs of one binary: the time of the
  # conversion in the Received line and the random MIME boundaries (and
  # with them the article counts of a news batch and the sizes in the
  # command file).
  python3 "$work/normalise.py" "ref/$name/spool" "new/$name/spool"
  if [ "${rc[0]}" != "${rc[1]}" ]; then
    echo "DIFF $name ($buf $*): exit code ${rc[0]} vs ${rc[1]}"; fails=$((fails + 1))
  elif ! diff -r -q "ref/$name/spool" "new/$name/spool" >/dev/null; then
    echo "DIFF $name ($buf $*):"; diff -r "ref/$name/spool" "new/$name/spool" | head -8; fails=$((fails + 1))
  elif [ "${name#long-}" != "$name" ]; then
    echo "same $name ($*): reference ${times[0]} s, new ${times[1]} s"
  fi
  rm -rf "ref/$name" "new/$name"
}

compare scale10k scale10k.zc -1522
compare scale100k scale100k.zc -1522
compare news10k news10k.zc -1522
compare news10k-smtp scale10k.zc -SMTP -s
switchsets=("-1522" "" "-qp" "-noMIME" "-SMTP" "-SMTP -s" "-client" "-client -SMTP" "-x -uPostmaster"
            "-qp -1522 -s" "-ppp -SMTP" "-ppp")
for f in test.zc zconnect.zc varied0.zc varied1.zc varied2.zc varied3.zc; do
  for i in "${!switchsets[@]}"; do
    # shellcheck disable=SC2086
    compare "${f%.zc}-$i" "$f" ${switchsets[$i]}
  done
done
for f in long-*.zc; do
  compare "${f%.zc}" "$f" -1522
  compare "${f%.zc}-smtp" "$f" -SMTP
done
for f in damaged*.zc; do
  i=$((RANDOM % ${#switchsets[@]}))
  # shellcheck disable=SC2086
  compare "${f%.zc}-$i" "$f" ${switchsets[$i]}
done
echo "$runs runs, $fails differing"
[ "$fails" -eq 0 ]
