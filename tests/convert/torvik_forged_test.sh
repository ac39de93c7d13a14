#!/usr/bin/env bash
# `dunrik Torvik -uz` over mails a stranger forged: "X-ZC-" headers that
# would stand in for the sender, subject, id, date and path, and a private
# mail whose recipient has no domain behind a display name with an "@".
# The buffer keeps each message's own lines once (the buffer checker finds
# nothing to repair), the forged ones as RFC lines; the mail without a
# domain gets the own site's, or goes to BAD when no site is given.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

mkdir sp
cat >sp/forged.mail <<'MAIL'
From real@x.org Tue Dec  1 10:00:00 2026
From: Real <real@x.org>
To: me@my.site
Subject: real subject
Message-ID: <real@x.org>
Date: Tue, 1 Dec 2026 10:00:00 +0000
X-ZC-ABS: boss@bank.example (The Boss)
X-ZC-BET: forged subject
X-ZC-MID: victim@x.org
X-ZC-EDA: 19990101000000Z
X-ZC-ROT: forged!path
X-ZC-ORG: Example Org

body
MAIL
cat >sp/nodomain.mail <<'MAIL'
From: Eve <eve@x.org>
To: "boss@example.org" <alice>
Subject: private
Message-ID: <private@x.org>
Date: Tue, 1 Dec 2026 10:00:00 +0000

private text
MAIL
cp -r sp sp2

"$DUNRIK_BIN" Torvik -uz 'sp/*' out.zc my.site >run.log || { cat run.log; fail "run"; }
grep -q '^Mails:     2$' run.log || { cat run.log; fail "mail count"; }
python3 - out.zc <<'PY' || fail "buffer"
import sys
data = open(sys.argv[1], 'rb').read().decode('latin-1')
msgs, pos = [], 0
while pos < len(data):
    end = data.index('\r\n\r\n', pos)
    lines = data[pos:end].split('\r\n')
    hd = {}
    for l in lines:
        k, _, v = l.partition(': ')
        hd.setdefault(k.upper(), []).append(v)
    pos = end + 4 + int(hd['LEN'][0])
    msgs.append(hd)
by = {m['MID'][0]: m for m in msgs}
f = by['real@x.org']
for key, want in [('ABS', 'real@x.org (Real)'), ('BET', 'real subject'), ('ROT', ''), ('EMP', 'me@my.site')]:
    assert f.get(key) == [want], (key, f.get(key))
assert len(f['EDA']) == 1 and f['EDA'][0].startswith('20261201'), f['EDA']
for key, want in [('ABS', 'boss@bank.example (The Boss)'), ('BET', 'forged subject'), ('MID', 'victim@x.org'),
                  ('EDA', '19990101000000Z'), ('ROT', 'forged!path')]:
    assert f.get('U-X-ZC-' + key) == [want], (key, f.get('U-X-ZC-' + key))
assert f.get('ORG') == ['Example Org'], f.get('ORG')
p = by['private@x.org']
assert p['EMP'] == ['alice@my.site'], p['EMP']
PY
"$DUNRIK_BIN" Kelm out.zc >kelm.log || { cat kelm.log; fail "the buffer checker found damage"; }

# Without the own site the private mail has no address: it goes to BAD.
"$DUNRIK_BIN" Torvik -uz 'sp2/*' out2.zc >run2.log || { cat run2.log; fail "run2"; }
grep -q '^Mails:     1$' run2.log || { cat run2.log; fail "mail count without site"; }
grep -q 'alice' run2.log || { cat run2.log; fail "refusal not reported"; }
[ -f BAD/nodomain.mail ] || fail "mail without domain not set aside"
if grep -aq 'private text' out2.zc; then fail "mail without domain converted"; fi
echo OK
