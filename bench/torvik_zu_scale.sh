#!/usr/bin/env bash
# Times `dunrik Torvik -zu` on ZConnect buffers of 10,000, 20,000 and 100,000
# mixed messages (three in ten are mails, the rest news) beside `cat` of the
# same bytes and beside Python's email package doing the same job, to show
# the time growing linearly with the number of messages.
# A last row does the same for a buffer of news only (one batch file, no
# spool file per message), and the column "floor s" is what a C loop takes
# to write the same spool files (one open, one write per 256 KiB, one close
# each, the bytes already in memory): the least the file system lets any
# converter need, here for 60,000 files per 100,000 messages.
#   bench/torvik_zu_scale.sh [COUNT...]
# Builds a release tree in build/rel (or takes DUNRIK_BIN); buffers and spool
# live in a temp dir (TMPDIR).
# Wall and CPU time (user + system) are both shown, each the best of three
# rounds that run ours, cat and Python in turn: on a loaded machine the CPU
# time is the steadier figure (its resolution is 10 ms).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${DUNRIK_BENCH_BUILD:-$root/build/rel}"
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 20000 100000)
# DUNRIK_BIN times a binary built elsewhere (an older one, to compare).
bin=${DUNRIK_BIN:-}
if [ -z "$bin" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${DUNRIK_BENCH_TYPE:-Release} -DDUNRIK_TESTS=OFF -DDUNRIK_BENCH=ON >/dev/null
  cmake --build "$build" --target dunrik -j3 >/dev/null
  bin="$build/dunrik"
fi
bin=$(realpath "$bin")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkbuf() {  # mkbuf COUNT FILE [news]
  python3 - "$1" "$2" "${3:-}" <<'PY'
import sys
n, out, newsonly = int(sys.argv[1]), sys.argv[2], sys.argv[3] == "news"
body = b"".join(b"Zeile %d des Textes, etwas Inhalt zum Umsetzen.\r\n" % i for i in range(20))
with open(out, "wb") as f:
    for i in range(n):
        emp = b"user%d@example.org" % i if i % 10 < 3 and not newsonly else b"/DE/TEST/GRUPPE%d" % (i % 7)
        f.write(b"EMP: " + emp + b"\r\nABS: karl@box.zer (Karl Mueller)\r\nBET: Nachricht %d\r\n"
                b"EDA: 20240101120000W+1\r\nMID: m%d@box.zer\r\nROT: box\r\nLEN: %d\r\n\r\n"
                % (i, i, len(body)) + body)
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
    head = dict(l.split(b": ", 1) for l in data[pos:end].split(b"\r\n"))
    n = int(head[b"LEN"])
    body = data[end + 4:end + 4 + n].decode("cp437")
    pos = end + 4 + n
    m = email.message.Message(policy=email.policy.compat32)
    emp = head[b"EMP"].decode()
    mail = "@" in emp
    m["From"] = head[b"ABS"].decode()
    if mail:
        m["To"] = emp
    else:
        m["Newsgroups"] = emp.strip("/").replace("/", ".").lower()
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
            f.write(b"U news box\nC rmail " + emp.encode() + b"\n")
    else:
        news.write(b"#! rnews %d\n" % len(raw) + raw)
news.close()
PY

# The floor: every file of a spool directory written again into another.
cat >floor.c <<'C'
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
int main(int argc, char** argv) {
  struct dirent** e;
  int n = scandir(argv[1], &e, NULL, alphasort), files = 0;
  char** data = calloc(n, sizeof *data);
  size_t* len = calloc(n, sizeof *len);
  char p[4096];
  for (int i = 0; i < n; i++) {
    if (e[i]->d_name[0] == '.') continue;
    snprintf(p, sizeof p, "%s/%s", argv[1], e[i]->d_name);
    int fd = open(p, O_RDONLY);
    struct stat st;
    fstat(fd, &st);
    len[i] = st.st_size;
    data[i] = malloc(len[i] + 1);
    if (read(fd, data[i], len[i]) != (ssize_t)len[i]) return 1;
    close(fd);
  }
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  for (int i = 0; i < n; i++) {
    if (!data[i]) continue;
    snprintf(p, sizeof p, "%s/%s", argv[2], e[i]->d_name);
    int fd = open(p, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (size_t o = 0; o < len[i]; o += 262144)
      if (write(fd, data[i] + o, len[i] - o < 262144 ? len[i] - o : 262144) < 0) return 1;
    close(fd);
    files++;
  }
  clock_gettime(CLOCK_MONOTONIC, &b);
  printf("%.4f %d\n", (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9, files);
  return 0;
}
C
cc -O2 -o floor floor.c

floor() {  # best of three: seconds to write the files of zu again
  local b=""
  for _ in 1 2 3; do
    rm -rf fz && mkdir fz
    read -r t _ < <(./floor zu fz)
    b=$(python3 -c "b='$b'; print($t if not b else min($t, float(b)))")
  done
  rm -rf fz
  echo "$b"
}

once() {  # one run of "$@" into a fresh zu: wall seconds and CPU seconds (user + system)
  rm -rf zu && mkdir zu
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%U %S" -o t.txt "$@" >/dev/null
  t1=$(date +%s.%N)
  read -r u s <t.txt
  python3 -c "print($t1 - $t0, $u + $s)"
}

echo "buffers and spool on: $(df -T "$work" | awk 'NR == 2 {print $2 " (" $1 ")"}')"
printf '%9s %5s %9s %10s %10s %8s %10s %10s %8s %10s %8s %12s %10s %10s %8s\n' messages kind MB "-zu s" "cat s" ratio "-zu cpu" "cat cpu" "cpu ratio" "python s" "ours/py" "us/message" "cpu us/msg" "floor s" "floor/cat"
row() {  # row COUNT KIND: the best of three rounds, each running ours, cat and Python in turn
  local n=$1 kind=$2
  mkbuf "$n" buf.zc "$kind"
  mb=$(python3 -c "import os; print(f'{os.path.getsize(\"buf.zc\")/1e6:.1f}')")
  : >rounds.txt
  for _ in 1 2 3; do
    echo "$(once "$bin" Torvik -zu -1522 buf.zc zu mypoint uucpserver) $(once sh -c 'cat buf.zc >cat.out') $(once python3 pyzu.py buf.zc zu)" >>rounds.txt
  done
  rm -rf zu && mkdir zu && "$bin" Torvik -zu -1522 buf.zc zu mypoint uucpserver >/dev/null
  tf=$(floor)
  python3 - "$n" "$kind" "$mb" "$tf" <<'PY'
import sys
n, kind, mb, tf = int(sys.argv[1]), sys.argv[2], sys.argv[3], float(sys.argv[4])
r = [list(map(float, l.split())) for l in open("rounds.txt")]
tz, cz, tc, cc, tp, cp = (min(x[i] for x in r) for i in range(6))
cc = max(cc, 0.01)
print(f'{n:9d} {kind:>5} {mb:>9} {tz:10.3f} {tc:10.3f} {tz/tc:8.1f} {cz:10.2f} {cc:10.2f} {cz/cc:8.1f} {tp:10.3f} {tz/tp:8.2f} {tz/n*1e6:12.1f} {cz/n*1e6:10.1f} {tf:10.3f} {tf/tc:8.1f}')
PY
  rm -f buf.zc cat.out
}
for n in "${counts[@]}"; do row "$n" mixed; done
row "${counts[-1]}" news
