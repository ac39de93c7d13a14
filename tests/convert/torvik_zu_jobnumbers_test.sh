#!/usr/bin/env bash
# `dunrik Torvik -zu` on a buffer of more mails than the spool directory has
# free job numbers for (two numbers a mail): a run converts what fits,
# exits with code 2 and keeps the rest in the buffer; once its jobs are
# sent, the next run goes on. Over all runs every mail and article is in
# exactly one job, and no file found in the spool is touched.
# Here 3,000 mails, with jobs of earlier runs holding all but 1,500 of the
# 65,536 numbers; scripts/torvik_zu_jobnumbers.sh runs it with 70,000 mails
# and one earlier job (MAILS, FOUND).
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
total=${MAILS:-3000}
found=${FOUND:-64036}

# Every 500th message also goes to a board: a cut through the buffer must
# not send its article twice.
python3 - "$total" <<'EOF'
import sys
n = int(sys.argv[1])
with open("buffer.zc", "wb") as f:
    for i in range(n):
        body = f"Mail {i}\r\n".encode()
        emp = f"EMP: user{i}@example.org\r\n" + ("EMP: /de/test\r\n" if i % 500 == 17 else "")
        head = (emp + f"ABS: karl@box.zer\r\nBET: Mail {i}\r\nEDA: 20040101120000W+1\r\n"
                f"MID: m{i}@box.zer\r\nLEN: {len(body)}\r\n\r\n")
        f.write(head.encode() + body)
EOF

# The earlier jobs: from D-0100.OUT on, two data and two execute files by turns
# (their command files lie elsewhere).
mkdir spool
python3 - "$found" <<'EOF'
import sys
for k in range(int(sys.argv[1])):
    with open("spool/%s-%04X.OUT" % ("DDXX"[k % 4], (0x100 + k) % 0x10000), "w") as f:
        f.write("an earlier job\n")
EOF
touch found.stamp
free=$((65536 - found - 3))
maxruns=$(((total * 2 + free - 1) / free + 1))
run=0
while :; do
  run=$((run + 1))
  [ $run -le $maxruns ] || fail "no end after $run runs"
  set +e
  "$DUNRIK_BIN" Torvik -zu buffer.zc spool mypoint uucpserver 00F0 >run$run.log 2>&1
  rc=$?
  set -e
  # Sending the run's jobs: its command file and the files it names leave the spool.
  mkdir sent$run
  for c in spool/C-*.OUT; do
    python3 - "$c" "sent$run" <<'EOF'
import os, sys
c, to = sys.argv[1], sys.argv[2]
for line in open(c, encoding="latin-1"):
    local = line.split()[1]
    name = local[-5] + "-" + local[-4:] + ".OUT"
    os.rename(os.path.join("spool", name), os.path.join(to, name))
os.rename(c, os.path.join(to, os.path.basename(c)))
EOF
  done
  [ "$(ls spool | wc -l)" = "$found" ] || fail "run $run left files no command names"
  [ -z "$(find spool -type f -newer found.stamp -print -quit)" ] || fail "run $run changed a file it found"
  [ $rc -eq 2 ] || break
  grep -q 'Nachrichten bleiben im Puffer' run$run.log || { cat run$run.log; fail "run $run does not say what it kept"; }
done
[ $rc -eq 0 ] || { cat run$run.log; fail "last run: exit code $rc"; }
[ $run -ge $((maxruns - 1)) ] || fail "all mails in $run runs: the spool has not that many job numbers"

python3 - "$total" "$run" <<'EOF'
import collections, re, sys
total, runs = int(sys.argv[1]), int(sys.argv[2])
mails, news = collections.Counter(), collections.Counter()
import glob, os
for r in range(1, runs + 1):
    d = f"sent{r}"
    for c in glob.glob(f"{d}/C-*.OUT"):
        lines = [l.split() for l in open(c, encoding="latin-1")]
        for data, execute in zip(lines[0::2], lines[1::2]):
            dname = data[1][-5] + "-" + data[1][-4:] + ".OUT"
            xname = execute[1][-5] + "-" + execute[1][-4:] + ".OUT"
            xlines = open(f"{d}/{xname}", encoding="latin-1").read().split("\n")
            assert f"F {data[2]}" in xlines, (c, data, xlines)
            text = open(f"{d}/{dname}", encoding="latin-1").read()
            ids = re.findall(r"^Message-ID: <m(\d+)@box.zer>$", text, re.M)
            if "C rnews" in xlines:
                news.update(int(i) for i in ids)
            else:
                assert len(ids) == 1, (dname, ids)
                rcpt = [l for l in xlines if l.startswith("C rmail ")]
                assert rcpt == [f"C rmail user{ids[0]}@example.org"], (xname, rcpt)
                mails[int(ids[0])] += 1
bad = [i for i in range(total) if mails[i] != 1]
assert not bad, f"{len(bad)} mails not in exactly one job, first {bad[:5]}: {[mails[i] for i in bad[:5]]}"
boards = [i for i in range(total) if i % 500 == 17]
assert all(news[i] == 1 for i in boards) and sum(news.values()) == len(boards), news
EOF

# A mail with more recipients than any run has job numbers for (33,000
# without -SMTP) stays in the buffer on its own, said so, exit code 2; the
# mails around it go, also when the buffer is run again on an empty spool.
python3 <<'EOF2'
def msg(mid, rcpts):
    body = f"Mail {mid}\r\n".encode()
    head = "".join(f"EMP: {r}\r\n" for r in rcpts)
    head += f"ABS: karl@box.zer\r\nBET: {mid}\r\nEDA: 20040101120000W+1\r\nMID: {mid}@box.zer\r\nLEN: {len(body)}\r\n\r\n"
    return head.encode() + body
big = msg("many", [f"u{i}@example.org" for i in range(33000)])
open("aside.zc", "wb").write(msg("before", ["a@example.org"]) + big + msg("after", ["b@example.org"]))
open("big.zc", "wb").write(big)
# For the last run: beside mails that wait for numbers.
open("mixed.zc", "wb").write(big + b"".join(msg(f"s{i}", [f"s{i}@example.org"]) for i in range(1000)))
EOF2
for round in 1 2; do
  rm -rf aside && mkdir aside
  set +e
  "$DUNRIK_BIN" Torvik -zu aside.zc aside mypoint uucpserver >aside.log 2>&1
  rc=$?
  set -e
  [ $rc -eq 2 ] || { cat aside.log; fail "set aside, round $round: exit code $rc"; }
  grep -q '^Nachricht <many@box.zer> bleibt im Puffer: 33000 ' aside.log || { cat aside.log; fail "no word on the mail set aside"; }
  if grep -q 'keine freien Jobnummern mehr' aside.log; then fail "a set-aside mail counted as waiting for numbers"; fi
  cmp -s aside.zc big.zc || fail "round $round: the buffer holds more or less than the mail set aside"
  sent=$(cat aside/D-*.OUT 2>/dev/null || true)
  if [ $round -eq 1 ]; then
    grep -q 'Mail before' <<<"$sent" && grep -q 'Mail after' <<<"$sent" || fail "the other mails did not go"
  fi
  if grep -q 'Mail many' <<<"$sent"; then fail "the mail set aside went out"; fi
done
# Beside mails that wait for numbers, in the spool of the earlier jobs:
# each kind is counted for itself.
waiting=$((1000 - (65536 - found - 3) / 2))
[ $waiting -gt 0 ] || waiting=0
set +e
"$DUNRIK_BIN" Torvik -zu mixed.zc spool mypoint uucpserver >mixed.log 2>&1
rc=$?
set -e
[ $rc -eq 2 ] || { cat mixed.log; fail "mixed: exit code $rc"; }
grep -q '^Nachricht <many@box.zer> bleibt im Puffer' mixed.log || { cat mixed.log; fail "mixed: no word on the mail set aside"; }
if [ $waiting -gt 0 ]; then
  grep -q "^$waiting Nachrichten bleiben im Puffer: keine freien" mixed.log || { cat mixed.log; fail "mixed: not $waiting waiting"; }
fi
echo OK
