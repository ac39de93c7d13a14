#!/usr/bin/env bash
# Mail in charsets the program does not convert (ISO-2022-JP, Shift_JIS,
# EUC-KR, GB2312, a name nobody knows) through `dunrik Torvik -uz` and back
# out by -zu: the bytes stay as they came and the charset keeps its name, so
# Python's email package reads the outgoing mail as the text that was sent.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

mkdir sp zu
python3 - <<'PY'
import email.message, email.policy
texts = {"iso-2022-jp": "日本語のテキスト\n二行目\n", "shift_jis": "シフトJISの本文\n",
         "euc-kr": "한국어 본문\n", "gb2312": "中文正文\n", "x-unknown": None}
for n, (cs, text) in enumerate(texts.items()):
    body = text.encode(cs) if text else b"\xa4\xa2 raw \xff bytes\n"
    head = ("From: Sender <s%d@x.org>\nTo: me@my.site\nSubject: %s\nMessage-ID: <m%d@x.org>\n"
            "MIME-Version: 1.0\nContent-Type: text/plain; charset=%s\nContent-Transfer-Encoding: 8bit\n\n") % (n, cs, n, cs)
    open("sp/m%d.mail" % n, "wb").write(head.encode() + body)
    open("m%d.body" % n, "wb").write(body)
PY
"$DUNRIK_BIN" Torvik -uz 'sp/*' in.zc my.site >uz.log || { cat uz.log; fail "-uz"; }
python3 - in.zc <<'PY' || fail "buffer"
import sys
data = open(sys.argv[1], 'rb').read()
pos, seen = 0, 0
while pos < len(data):
    end = data.index(b'\r\n\r\n', pos)
    hd = {}
    for l in data[pos:end].split(b'\r\n'):
        k, _, v = l.partition(b': ')
        hd.setdefault(k.upper().decode(), []).append(v.decode('latin-1'))
    size = int(hd['LEN'][0])
    body = data[end + 4:end + 4 + size]
    pos = end + 4 + size
    n = int(hd['MID'][0][1:hd['MID'][0].index('@')])
    want = open('m%d.body' % n, 'rb').read().replace(b'\n', b'\r\n')
    assert body == want, (n, body, want)
    cs = hd['BET'][0]
    assert [c.lower() for c in hd.get('CHARSET', [])] == [cs], (n, hd.get('CHARSET'))
    seen += 1
assert seen == 5, seen
PY
"$DUNRIK_BIN" Torvik -zu in.zc zu mypoint uucpserver >zu.log || { cat zu.log; fail "-zu"; }
python3 - zu <<'PY' || fail "outgoing mail"
import email, email.policy, os, sys
seen = 0
for root, _, files in os.walk(sys.argv[1]):
    for f in files:
        raw = open(os.path.join(root, f), 'rb').read()
        if b'Message-ID: <m' not in raw:
            continue
        msg = email.message_from_bytes(raw[raw.index(b'\n') + 1:] if raw.startswith(b'From ') else raw,
                                       policy=email.policy.default)
        n = int(msg['Message-ID'][2:msg['Message-ID'].index('@')])
        cs = str(msg['Subject'])
        want = open('m%d.body' % n, 'rb').read()
        assert msg.get_content_charset() == cs, (n, msg.get_content_charset())
        got = msg.get_payload(decode=True).replace(b'\r\n', b'\n')
        assert got == want, (n, got, want)
        if cs != 'x-unknown':
            assert msg.get_content() .replace('\r\n', '\n') == want.decode(cs), n
        seen += 1
assert seen == 5, seen
PY
echo OK
