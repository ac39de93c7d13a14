#!/usr/bin/env bash
# Times `dunrik Torvik -zu` on ZConnect buffers of 10,000 and 20,000 (or
# COUNT...) mixed messages beside `cat` of the same bytes and beside Python's email
# package doing the same job, to show the time growing linearly with the
# number of messages. "mixed" buffers are shaped as a user's traffic: three
# in ten messages are mails, sizes spread from 100 bytes to 200 KB (most
# short), mails to one to five recipients and news crossposted to up to
# three groups. Further rows take the largest count in other shapes
# (SHAPES): "uniform" (every message 20 lines, one recipient), "mailheavy"
# (seven in ten mails) and "news" (news only: one batch file, no spool file
# per message). The column "floor s" is what a C loop takes
# to write the same spool files (one open, one write per 256 KiB, one close
# each, the bytes already in memory; bench/torvik_zu_floor.c): the least the
# file system lets any converter need. Every recipient of a mail takes a
# job of its own (a data and an execute file), and one spool takes 65,536
# files: a buffer of many mails to several recipients needs more than one
# run (the script checks that each run converted everything).
#   bench/torvik_zu_scale.sh [COUNT...]
# Builds a release tree in build/bench (or takes DUNRIK_BIN); buffers and
# spool live in a temp dir (TMPDIR).
# Wall and CPU time (user + system) are both shown, each the median of
# ROUNDS (5) rounds after one untimed run of each side; a round runs ours
# (and the floor on the files ours wrote), cat and Python, the order turned
# every round. The ratios are the medians of the rounds' own ratios: on a
# loaded machine these are the steadier figures. The news row compares with
# cat of the buffer (its floor, one batch file, is about cat's writing).
# The date and load are printed before the first round and after the last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 20000)
# DUNRIK_BIN times a binary built elsewhere (an older one, to compare).
bin=${DUNRIK_BIN:-}
if [ -z "$bin" ]; then
  bench_build dunrik
  bin="$build/dunrik"
fi
bin=$(realpath "$bin")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkbuf() {  # mkbuf COUNT FILE SHAPE
  python3 - "$1" "$2" "$3" <<'PY'
import random, sys
n, out, shape = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rnd = random.Random(11)
line = b"Zeile %d des Textes, etwas Inhalt zum Umsetzen.\r\n"
fixed = b"".join(line % i for i in range(20))
def body():
    if shape in ("news", "uniform"):
        return fixed
    # Mixed sizes as a user's traffic has them: mostly short texts, some
    # long ones, a few very long (a log-normal spread, 100 bytes to 200 KB).
    size = min(200_000, max(100, int(rnd.lognormvariate(7.3, 1.1))))
    return b"".join(line % i for i in range(size // 48 + 1))
mailshare = {"news": 0, "uniform": 3, "mixed": 3, "mailheavy": 7}[shape]
with open(out, "wb") as f:
    for i in range(n):
        b = body()
        if i % 10 < mailshare:
            # A mail to one to five recipients (most to one), copies as KOP.
            k = 1 if shape == "uniform" else rnd.choice([1, 1, 1, 1, 2, 2, 3, 5])
            rcpt = b"".join(b"EMP: user%d@example%d.org\r\n" % (i, j) for j in range(k))
        else:
            k = 1 if shape in ("news", "uniform") else rnd.choice([1, 1, 1, 2, 3])
            rcpt = b"".join(b"EMP: /DE/TEST/GRUPPE%d\r\n" % ((i + j) % 7) for j in range(k))
        f.write(rcpt + b"ABS: karl@box.zer (Karl Mueller)\r\nBET: Nachricht %d\r\n"
                b"EDA: 20240101120000W+1\r\nMID: m%d@box.zer\r\nROT: box\r\nLEN: %d\r\n\r\n"
                % (i, i, len(b)) + b)
PY
}

# The peer: Python's email package doing the same job: read the buffer
# message by message, build each as an email.message.Message (compat32),
# write the news into one rnews batch and every mail into a data file and an
# execute file of its own.
cat >pyzu.py <<'PY'
import email.message, email.policy, os, sys
buf, out = sys.argv[1], sys.argv[2]
data = open(buf, "rb").read()
pos, job = 0, 0
news = open(os.path.join(out, "news.batch"), "wb")
while pos < len(data):
    end = data.index(b"\r\n\r\n", pos)
    lines = [l.split(b": ", 1) for l in data[pos:end].split(b"\r\n")]
    head = dict(lines)
    emps = [v.decode() for k, v in lines if k == b"EMP"]
    n = int(head[b"LEN"])
    body = data[end + 4:end + 4 + n].decode("cp437")
    pos = end + 4 + n
    m = email.message.Message(policy=email.policy.compat32)
    emp = emps[0]
    mail = "@" in emp
    m["From"] = head[b"ABS"].decode()
    if mail:
        m["To"] = ", ".join(emps)
    else:
        m["Newsgroups"] = ",".join(e.strip("/").replace("/", ".").lower() for e in emps)
    m["Subject"] = head[b"BET"].decode()
    m["Message-ID"] = "<" + head[b"MID"].decode() + ">"
    m["Date"] = "Mon, 01 Jan 2024 12:00:00 +0100"
    m.set_payload(body.replace("\r\n", "\n"), "utf-8")
    raw = m.as_bytes()
    if mail:
        job += 1
        with open(os.path.join(out, "D-%04X.OUT" % job), "wb") as f:
            f.write(raw)
        with open(os.path.join(out, "X-%04X.OUT" % job), "wb") as f:
            f.write(b"U news box\nC rmail " + " ".join(emps).encode() + b"\n")
    else:
        news.write(b"#! rnews %d\n" % len(raw) + raw)
news.close()
PY

# The floor: the files our run wrote, written again by name into a fresh
# directory (bench/torvik_zu_floor.c).
cc -O2 -o floor "$root/bench/torvik_zu_floor.c"

once() {  # one run of "$@" into a fresh zu: wall seconds and CPU seconds (user + system)
  rm -rf zu && mkdir zu
  bench_secs "$@"
}
# The sides of a round, one line each: ours "wall cpu floor" (the floor
# writes the files ours wrote again), cat and Python "wall cpu".
ours() {
  local z f
  z=$(once "$bin" Torvik -zu -1522 buf.zc zu mypoint uucpserver)
  rm -rf fz && mkdir fz
  read -r f _ < <(./floor zu fz)
  rm -rf fz
  echo "$z $f"
}
with_cat() { bench_out=cat.out once cat buf.zc; }
with_python() { once python3 pyzu.py buf.zc zu; }

echo "buffers and spool on: $(df -T "$work" | awk 'NR == 2 {print $2 " (" $1 ")"}')"
bench_stamp start
printf '%9s %9s %9s %10s %10s %8s %10s %10s %8s %10s %8s %12s %10s %10s %9s\n' messages kind MB "-zu s" "cat s" ratio "-zu cpu" "cat cpu" "cpu ratio" "python s" "ours/py" "us/message" "cpu us/msg" "floor s" "ours/floor"
rounds=${ROUNDS:-5}
row() {  # row COUNT SHAPE: medians of the rounds
  local n=$1 kind=$2
  mkbuf "$n" buf.zc "$kind"
  mb=$(python3 -c "import os; print(f'{os.path.getsize(\"buf.zc\")/1e6:.1f}')")
  rm -f ours.t with_cat.t with_python.t
  ours >/dev/null; with_cat >/dev/null; with_python >/dev/null  # untimed: the page cache
  bench_rounds "$rounds" . ours with_cat with_python
  paste -d' ' ours.t with_cat.t with_python.t | awk '{ print $1, $2, $4, $5, $6, $7, $3 }' >rounds.txt
  python3 - "$n" "$kind" "$mb" "$root/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
from stats import median as med
n, kind, mb = int(sys.argv[1]), sys.argv[2], sys.argv[3]
r = [list(map(float, l.split())) for l in open("rounds.txt")]
tz, cz, tc, cc, tp, cp, tf = (med(x[i] for x in r) for i in range(7))
rc = med(x[0] / x[2] for x in r)
rcpu = med(x[1] / max(x[3], 0.01) for x in r)
rp = med(x[0] / x[4] for x in r)
rf = med(x[0] / x[6] for x in r)
print(f'{n:9d} {kind:>9} {mb:>9} {tz:10.3f} {tc:10.3f} {rc:8.2f} {cz:10.2f} {cc:10.2f} {rcpu:8.2f} {tp:10.3f} {rp:8.2f} {tz/n*1e6:12.1f} {cz/n*1e6:10.1f} {tf:10.3f} {rf:9.2f}')
PY
  rm -f buf.zc cat.out
}
for n in "${counts[@]}"; do row "$n" mixed; done
for shape in ${SHAPES:-uniform mailheavy news}; do row "${counts[-1]}" "$shape"; done
bench_stamp end
