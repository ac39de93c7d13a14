#!/usr/bin/env bash
# End to end: `dunrik Torvik -zu -smtp` writes the SMTP batch of a ZConnect
# buffer (two mails), smtp_demo delivers it to aiosmtpd with AUTH CRAM-MD5;
# every mail must arrive as its own transaction, sender, recipients and text
# equal to the batch after dot-unstuffing, and the password must not reach
# the debug log (traced at the client's highest level).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
demo="${DUNRIK_BINARY_DIR:-$here/../../build/test}/tests/smtp_demo"
if ! /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null; then
  echo "python3-aiosmtpd not installed (scripts/packages.d/test/mailpeers.txt): skipped"
  exit 0
fi
work=$(mktemp -d)
peer=""
trap '[ -n "$peer" ] && kill "$peer" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

mkdir spool out
"$DUNRIK_BIN" Torvik -zu -1522 -smtp "$DUNRIK_SOURCE_DIR/tests/data/torvik_zu/buffer.zc" spool mypoint uucpserver 4C \
  >torvik.log || { cat torvik.log; fail "Torvik"; }
batch=$(grep -l '^HELO ' spool/D-*.OUT | head -1)
[ -n "$batch" ] || fail "no SMTP batch written"

/usr/bin/python3 "$here/smtp_aiosmtpd.py" out --user joe --password 'Pa$$ w0rd' --lifetime 60 >port &
peer=$!
for _ in $(seq 100); do [ -s port ] && break; sleep 0.1; done
[ -s port ] || fail "aiosmtpd did not start"

DEBUG="*$work/debug.txt" NCSOCKET=5 SMTP_USER=joe SMTP_PASSWORD='Pa$$ w0rd' timeout 60 \
  "$demo" 127.0.0.1 "$(cat port)" "$batch" 2>progress || { cat progress; fail "smtp_demo"; }
kill "$peer"; wait "$peer" 2>/dev/null || true; peer=""

/usr/bin/python3 - "$batch" out <<'PY' || fail "the mails that arrived differ from the batch"
import os, sys
lines = open(sys.argv[1], "rb").read().decode("latin-1").split("\n")
mails, i = [], 0
while i < len(lines):
    l = lines[i]
    if l.startswith("MAIL FROM:"):
        mails.append([l[l.index("<") + 1:l.index(">")], [], None])
    elif l.startswith("RCPT TO:"):
        mails[-1][1].append(l[l.index("<") + 1:l.index(">")])
    elif l == "DATA":
        j = lines.index(".", i)
        mails[-1][2] = "".join((x[1:] if x.startswith(".") else x) + "\n" for x in lines[i + 1:j])
        i = j
    i += 1
assert len(mails) == 2, mails
for n, (sender, rcpts, text) in enumerate(mails, 1):
    env = open(os.path.join(sys.argv[2], "%04d.env" % n)).read().split("\n")[:-1]
    got = open(os.path.join(sys.argv[2], "%04d.eml" % n), "rb").read().decode("latin-1").replace("\r\n", "\n")
    assert env == [sender] + rcpts, (env, sender, rcpts)
    assert got == text, (n, got[:200], text[:200])
assert not os.path.exists(os.path.join(sys.argv[2], "0003.eml"))
PY
grep -q "SWriteln EHLO" debug.txt || fail "the client's lines were not traced"
if grep -q -e 'Pa\$\$ w0rd' debug.txt progress; then fail "the password reached a log"; fi
echo "ok: two mails delivered"
