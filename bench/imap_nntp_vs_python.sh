#!/usr/bin/env bash
# Times the IMAP and NNTP clients on loopback beside Python's standard
# clients:
#   IMAP: 1,000 mails of 20 KiB from dovecot, our imap_demo beside imaplib
#         (LOGIN, SELECT, every mail fetched with FETCH n (RFC822) into a
#         file of its own);
#   NNTP: 5,000 articles of about 2 KiB from the test news server
#         (tests/transport/nntp_server.py), our nntp_demo (ARTICLE requests
#         fifteen at a time) beside nntplib (one ARTICLE after another).
# Best of three runs each; both clients must have written the same bytes.
# Builds a release tree in build/bench; leaves nothing in the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target imap_demo nntp_demo -j3 >/dev/null
py=/usr/bin/python3
here="$root/tests/transport"
work=$(mktemp -d)
chmod 755 "$work"  # dovecot's own users must reach the mailbox below it
peer=""
stoppeer() { if [ -n "$peer" ]; then kill "$peer" 2>/dev/null || true; wait "$peer" 2>/dev/null || true; peer=""; fi; }
trap 'stoppeer; rm -rf "$work"' EXIT
runs=3
now() { date +%s.%N; }
best() { sort -g | head -1; }

# ---- the loads ----
$py - "$work" <<'PY'
import os, sys
work = sys.argv[1]
line = "x" * 78
md = os.path.join(work, "imap", "Maildir")
for sub in ("new", "cur", "tmp"):
    os.makedirs(os.path.join(md, sub))
for i in range(1000):
    with open(os.path.join(md, "cur", "%d.M%dP1.bench:2,S" % (1000000000 + i, i)), "w") as f:
        f.write("Subject: mail %d\n\n" % i + (line + "\n") * (20480 // 79))
g = os.path.join(work, "news", "local.bench")
os.makedirs(g)
for i in range(1, 5001):
    with open(os.path.join(g, str(i)), "w") as f:
        f.write("From: ann@box.example\nNewsgroups: local.bench\nSubject: article %d\n"
                "Message-ID: <%d@box.example>\n\n" % (i, i))
        f.write(".dotted\n" + (line + "\n") * 25)
PY
cat >"$work/imaplib_fetch.py" <<'PY'
import imaplib, sys
host, port, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
m = imaplib.IMAP4(host, port)
m.login("joe", "pa55word")
_, data = m.select("inbox")
count = int(data[0])
for i in range(1, count + 1):
    _, d = m.fetch(str(i), "(RFC822)")
    with open("%s/%d" % (out, i), "wb") as f:
        f.write(d[0][1].replace(b"\r\n", b"\n"))
m.logout()
print("fetched", count)
PY
cat >"$work/nntplib_fetch.py" <<'PY'
import sys, warnings
warnings.simplefilter("ignore", DeprecationWarning)
import nntplib
host, port, group, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
s = nntplib.NNTP(host, port, readermode=True)
_, count, first, last, _ = s.group(group)
with open(out, "wb") as f:
    for n in range(first, last + 1):
        _, info = s.article(n)
        body = b"".join(l + b"\n" for l in info.lines)
        f.write(b"#! rnews %d\n" % len(body) + body)
s.quit()
print("fetched", count)
PY

startpeer() {  # command... ; sets port
  "$@" >"$work/port" &
  peer=$!
  for _ in $(seq 150); do [ -s "$work/port" ] && break; sleep 0.1; done
  port=$(cat "$work/port")
  [ -n "$port" ] || { echo "peer did not start: $*"; exit 1; }
}

# ---- IMAP ----
startpeer $py "$here/dovecot_peer.py" "$work/imap" joe pa55word --protocol imap --lifetime 900
imapours=(); imappy=()
for _ in $(seq $runs); do
  rm -rf "$work/in" "$work/inpy" && mkdir -p "$work/in" "$work/inpy"
  t0=$(now); IMAP_USER=joe IMAP_PASSWORD=pa55word "$build/tests/imap_demo" 127.0.0.1 "$port" "$work/in" >/dev/null; t1=$(now)
  imapours+=("$(echo "$t1 - $t0" | bc)")
  t0=$(now); $py "$work/imaplib_fetch.py" 127.0.0.1 "$port" "$work/inpy" >/dev/null; t1=$(now)
  imappy+=("$(echo "$t1 - $t0" | bc)")
  n=$(ls "$work/in" | wc -l); [ "$n" = 1000 ] || { echo "IMAP: $n files, not 1000"; exit 1; }
  diff -r "$work/in" "$work/inpy" >/dev/null || { echo "IMAP: the two clients fetched different mails"; exit 1; }
done
stoppeer
io=$(printf '%s\n' "${imapours[@]}" | best); ip=$(printf '%s\n' "${imappy[@]}" | best)

# ---- NNTP ----
startpeer $py "$here/nntp_server.py" "$work/news" --lifetime 900
nntpours=(); nntppy=()
for _ in $(seq $runs); do
  t0=$(now); "$build/tests/nntp_demo" 127.0.0.1 "$port" local.bench "$work/ours.batch" >/dev/null; t1=$(now)
  nntpours+=("$(echo "$t1 - $t0" | bc)")
  t0=$(now); $py "$work/nntplib_fetch.py" 127.0.0.1 "$port" local.bench "$work/py.batch" >/dev/null; t1=$(now)
  nntppy+=("$(echo "$t1 - $t0" | bc)")
  n=$(grep -c '^#! rnews ' "$work/ours.batch"); [ "$n" = 5000 ] || { echo "NNTP: $n articles, not 5000"; exit 1; }
  cmp -s "$work/ours.batch" "$work/py.batch" || { echo "NNTP: the two clients fetched different articles"; exit 1; }
done
stoppeer
no=$(printf '%s\n' "${nntpours[@]}" | best); np=$(printf '%s\n' "${nntppy[@]}" | best)

printf 'IMAP 1000 x 20 KiB from dovecot:      ours %.3f s, imaplib %.3f s, ratio %.2f\n' "$io" "$ip" "$(echo "$io / $ip" | bc -l)"
printf 'NNTP 5000 articles from news server:  ours %.3f s, nntplib %.3f s, ratio %.2f\n' "$no" "$np" "$(echo "$no / $np" | bc -l)"
