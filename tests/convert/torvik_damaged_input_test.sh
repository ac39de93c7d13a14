#!/usr/bin/env bash
# Input that `dunrik Torvik -uz` must read whatever shape it comes in:
# mail files, single messages, batched SMTP, an rmail job and rnews batches
# (plain and gzip-compressed) whose lines end in CR alone convert as with
# LF; an rnews batch with an article that lost its batch line and a junk
# line between two articles: every article is converted once and whole,
# the junk is kept in BAD, and the run names both. Checked against Python's
# email package.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONPATH="$here"  # torvik_uz_check reads ZConnect buffers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

mkdir cr
python3 - <<'PY'
import gzip, json
def msg(name, news=False, body="first line\nsecond line\n\nlast line\n"):
    head = ("From: Sender <s@h3.example>\nTo: r@h3.example\nSubject: %s\nMessage-ID: <%s@h3.example>\n"
            "Date: Mon, 1 Jan 2024 10:00:00 +0000\n" % (name, name))
    if news:
        head += "Newsgroups: de.test\n"
    return head + "\n" + body
# Each message as Python's email package is to find it in the buffer.
want = {}
def keep(name, news=False):
    want[name] = {"raw": msg(name, news), "news": news}
def cr(text):
    return text.replace("\n", "\r").encode()
keep("crmail"); open("cr/a.mail", "wb").write(cr("From s@h3.example Mon Jan  1 10:00:00 2024\n" + msg("crmail")))
keep("crsingle"); open("cr/single", "wb").write(cr(msg("crsingle")))
keep("crsinglenews", True); open("cr/singlenews", "wb").write(cr(msg("crsinglenews", True)))
keep("crsmtp")
open("cr/bsmtp", "wb").write(cr("HELO gate\nMAIL FROM:<s@h3.example>\nRCPT TO:<r@h3.example>\nDATA\n" +
                                msg("crsmtp") + ".\nQUIT\n"))
keep("crjob")
open("cr/X-0001", "wb").write(cr("U uucp gate\nF D.gateC0001\nC rmail r@h3.example\n"))
open("cr/D-C00010", "wb").write(cr("From s@h3.example Mon Jan  1 10:00:00 2024 remote from gate\n" + msg("crjob")))
batch = b""
for name in ("crnews1", "crnews2"):
    keep(name, True)
    art = cr(msg(name, True))
    batch += b"#! rnews %d\r" % len(art) + art
open("cr/news", "wb").write(batch)
keep("crgz1", True)
art = cr(msg("crgz1", True))
open("cr/newsgz", "wb").write(b"#! gunbatch\r" + gzip.compress(b"#! rnews %d\r" % len(art) + art))

# rnews: article 1 with its exact count, article 2 without a batch line,
# articles 3 and 4 with theirs; a second batch with a junk line between
# two articles.
def art(name):
    text = msg(name, True, "body of %s\n" % name)
    want[name] = {"raw": text, "news": True}
    return text
a = art("lost1"); b = art("lost2"); c = art("lost3"); d = art("lost4")
open("lost", "w").write("#! rnews %d\n%s%s#! rnews %d\n%s#! rnews %d\n%s" % (len(a), a, b, len(c), c, len(d), d))
e = art("junk1"); f = art("junk2")
open("junk", "w").write("#! rnews %d\n%sjunk line, no article\n#! rnews %d\n%s" % (len(e), e, len(f), f))
json.dump(want, open("want.json", "w"))
PY

check() {  # buffer, names...
  python3 - "$@" <<'PY'
import json, sys
from torvik_uz_check import addr, expect, read_zc
want = json.load(open("want.json"))
seen = []
for hd, body in read_zc(sys.argv[1]):
    w = want[hd["MID"][0].split("@")[0]]
    e = expect(w["raw"].encode(), not w["news"])
    assert body == e["body"], (e["mid"], body)
    assert [hd["MID"][0], hd["BET"][0], addr(hd["ABS"][0]), hd["EDA"][0][:14]] == \
        [e["mid"], e["bet"], e["abs"], e["eda"]], (hd, e)
    assert (hd["EMP"][0].lower() == "/de/test") == w["news"], (e["mid"], hd["EMP"])
    seen.append(e["mid"].split("@")[0])
assert sorted(seen) == sorted(sys.argv[2:]), seen
PY
}

"$DUNRIK_BIN" Torvik -uz 'cr/*' cr.zc >cr.log || { cat cr.log; fail "CR-only input"; }
grep -q '^Mails: *4$' cr.log && grep -q '^News : *4$' cr.log || { cat cr.log; fail "CR-only counts"; }
check cr.zc crmail crsingle crsinglenews crsmtp crjob crnews1 crnews2 crgz1 || fail "CR-only messages"
[ ! -e BAD ] || { ls -R BAD; fail "CR-only input set aside"; }

mkdir sp && cp lost junk sp/
"$DUNRIK_BIN" Torvik -uz 'sp/*' news.zc >news.log || { cat news.log; fail "damaged batches"; }
check news.zc lost1 lost2 lost3 lost4 junk1 junk2 || { cat news.log; fail "damaged batches: articles"; }
grep -q '^News : *6$' news.log || { cat news.log; fail "damaged batches: count"; }
grep -q 'lost: 4 [^0-9]*1 [^0-9]*0 ' news.log || { cat news.log; fail "the missing batch line is not named"; }
grep -q 'junk: 2 [^0-9]*0 [^0-9]*1 ' news.log || { cat news.log; fail "the junk line is not named"; }
[ "$(ls BAD)" = "junk.001" ] || { ls BAD; fail "BAD holds $(ls BAD)"; }
[ "$(cat BAD/junk.001)" = "junk line, no article" ] || fail "BAD/junk.001: $(cat BAD/junk.001)"
echo OK
