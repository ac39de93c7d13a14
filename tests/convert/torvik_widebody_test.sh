#!/usr/bin/env bash
# Text bodies in UTF-16 and UTF-32 (with and without byte order mark, both
# byte orders, LF and CR LF text, base64 and unencoded) through every input
# path of `dunrik Torvik -uz` (mail file, batched SMTP, rnews batch) and out
# again by -zu on each switch set: the bytes stay as they came — no CR is
# put into a character — and Python's email package reads the outgoing
# mail and news as the text that was sent.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONPATH="$here"  # torvik_uz_check reads ZConnect buffers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

mkdir sp
python3 - <<'PY'
import base64, json
# Characters whose code units hold the bytes 0Ah and 0Dh: U+0A0A, U+010D,
# U+0D0A, U+0A0D.
text = "Wide text: Grüße €, \u0a0a \u010d \u0d0a \u0a0d ☺\nsecond line\n\nlast\n"
cases = [  # name, charset label, codec, CR LF text, transfer encoding
    ("u16", "utf-16", "utf-16", False, "base64"),
    ("u16crlf", "utf-16", "utf-16", True, "base64"),
    ("u16bebom", "utf-16", None, False, "base64"),
    ("u16be", "utf-16be", "utf-16-be", False, "base64"),
    ("u32", "utf-32", "utf-32", True, "base64"),
    ("u32be", "utf-32be", "utf-32-be", False, "base64"),
    ("u16bin", "utf-16le", "utf-16-le", True, "binary"),
]
want = {}
smtp = [b"HELO gate"]
batch = b""
for n, (name, label, codec, crlf, cte) in enumerate(cases):
    t = text.replace("\n", "\r\n") if crlf else text
    body = ("\ufeff" + t).encode("utf-16-be") if codec is None else t.encode(codec)
    want[name] = {"bytes": body.hex(), "text": t, "label": label}
    def message(kind, to):
        head = ("From: Sender <s%d@h.example>\nTo: %s\nSubject: %s %s\nMessage-ID: <%s.%s@h.example>\n"
                "Date: Mon, 1 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
                "Content-Type: text/plain; charset=%s\nContent-Transfer-Encoding: %s\n"
                % (n, to, name, kind, name, kind, label, cte))
        if kind == "news":
            head += "Newsgroups: de.test\n"
        payload = base64.encodebytes(body) if cte == "base64" else body
        return head.encode() + b"\n" + payload
    open("sp/%s.mail" % name, "wb").write(message("mail", "r@my.site"))
    art = message("news", "")
    batch += b"#! rnews %d\n" % len(art) + art
    # Batched SMTP carries lines: an unencoded body there is set aside.
    lines = message("smtp", "r@my.site").split(b"\n")
    smtp += [b"MAIL FROM:<s@h.example>", b"RCPT TO:<r@my.site>", b"DATA"]
    smtp += [b"." + l if l.startswith(b".") else l for l in lines] + [b"."]
open("sp/news", "wb").write(batch)
open("sp/bsmtp", "wb").write(b"\n".join(smtp + [b"QUIT", b""]))
# Quoted-printable would put line ends between the characters: set aside.
open("sp/qp.mail", "wb").write(b"From: s@h.example\nTo: r@my.site\nSubject: qp\nMessage-ID: <qp@h.example>\n"
                               b"MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-16\n"
                               b"Content-Transfer-Encoding: quoted-printable\n\n=FF=FEa=00=0A=00\n")
json.dump(want, open("want.json", "w"))
PY
"$DUNRIK_BIN" Torvik -uz 'sp/*' in.zc my.site >uz.log || { cat uz.log; fail "-uz"; }
[ "$(ls BAD)" = "$(printf 'bsmtp.001\nqp.mail')" ] || { ls -R BAD; fail "BAD holds $(ls BAD)"; }
grep -q 'u16bin smtp' BAD/bsmtp.001 && grep -qi 'sp/bsmtp: .*utf-16le' uz.log && grep -q 'sp/qp.mail: .*utf-16' uz.log ||
  { cat uz.log; fail "the set-aside messages are not named"; }
python3 - in.zc <<'PY' || fail "buffer"
import json, sys
from torvik_uz_check import read_zc
want = json.load(open("want.json"))
seen = []
for hd, body in read_zc(sys.argv[1]):
    name, kind = hd["MID"][0].split("@")[0].split(".")
    w = want[name]
    assert body == bytes.fromhex(w["bytes"]), (name, kind, body[:40], w["bytes"][:80])
    assert hd.get("CHARSET"), (name, kind, "no charset")
    seen.append((name, kind))
assert len(seen) == 3 * len(want) - 1, seen
PY

# Out again by -zu on each switch set, read back by Python.
for sw in "" "-qp" "-smtp" "-noMIME" "-client" "-1522 -x"; do
  rm -rf zu && mkdir zu
  # shellcheck disable=SC2086
  "$DUNRIK_BIN" Torvik -zu $sw in.zc zu mypoint uucpserver >zu.log || { cat zu.log; fail "-zu $sw"; }
  python3 - zu "$sw" <<'PY' || fail "-zu $sw: outgoing messages"
import email, email.policy, json, os, re, sys
want = json.load(open("want.json"))
def messages(raw):
    if raw.startswith(b"#! rnews "):
        while raw:
            nl = raw.index(b"\n")
            n = int(raw[9:nl])
            yield raw[nl + 1:nl + 1 + n]
            raw = raw[nl + 1 + n:]
    elif re.match(rb"(HELO|EHLO|MAIL FROM)", raw):
        cur = None
        for line in raw.split(b"\n"):
            if cur is None:
                if line in (b"DATA", b"DATA\r"):
                    cur = []
            elif line.rstrip(b"\r") == b".":
                yield b"\n".join(cur) + b"\n"
                cur = None
            else:
                cur.append(line[1:] if line.startswith(b".") else line)
    else:
        yield raw.split(b"\n", 1)[1] if raw.startswith(b"From ") else raw
seen = set()
for root, _, files in os.walk(sys.argv[1]):
    for f in files:
        for raw in messages(open(os.path.join(root, f), "rb").read()):
            if b"Message-ID: <" not in raw:
                continue
            msg = email.message_from_bytes(raw, policy=email.policy.default)
            name, kind = msg["Message-ID"][1:].split("@")[0].split(".")
            w = want[name]
            assert msg.get_content_charset() == w["label"], (name, kind, msg.get_content_charset())
            got = msg.get_payload(decode=True)
            assert got == bytes.fromhex(w["bytes"]), (name, kind, got[:40])
            assert msg.get_content() == w["text"], (name, kind, msg.get_content()[:40])
            seen.add((name, kind))
assert len(seen) == 3 * len(want) - 1, sorted(seen)
PY
done

# Into a Fido packet by Tulvo: a packed message cannot hold the NUL bytes of
# such text, so it goes as UTF-8 and names that charset.
"$DUNRIK_BIN" Tulvo -zf -h/de/ in.zc out.pkt 2:2/2.1 2:2/2 >tulvo.log || { cat tulvo.log; fail "Tulvo"; }
python3 - out.pkt <<'PY' || fail "Tulvo: packet"
import json, sys
want = json.load(open("want.json"))
pkt = open(sys.argv[1], "rb").read()
for name, w in want.items():
    at = pkt.index(b"\x01MSGID: %s.news@h.example\r" % name.encode())
    start = pkt.index(b"\r\n", pkt.index(b"\x01CHRS: UTF-8", at)) + 2
    text = pkt[start:pkt.index(b"SEEN-BY: ", start)].decode("utf-8")
    assert text == w["text"], (name, text)
PY
echo OK
