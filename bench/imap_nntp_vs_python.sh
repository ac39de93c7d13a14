#!/usr/bin/env bash
# Times the IMAP and NNTP clients on loopback beside Python's standard
# clients:
#   IMAP: 1,000 mails of 20 KiB from dovecot, our imap_demo beside imaplib
#         (LOGIN, SELECT, every mail fetched with FETCH n (RFC822) into a
#         file of its own);
#   NNTP: 5,000 articles of about 2 KiB from the test news server
#         (tests/transport/nntp_server.py), our nntp_demo (ARTICLE requests
#         fifteen at a time) beside nntplib (one ARTICLE after another).
# One untimed run of each side first, then ROUNDS (3) rounds, the order
# turned every round; both clients must have written the same bytes.
# Prints the medians, the medians of the rounds' own ratios, and the date
# and load before the first round and after the last. Builds a release tree
# in build/bench; leaves nothing in the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
bench_build imap_demo nntp_demo
py=/usr/bin/python3
here="$root/tests/transport"
work=$(mktemp -d)
chmod 755 "$work"  # dovecot's own users must reach the mailbox below it
peer=""
stoppeer() { if [ -n "$peer" ]; then kill "$peer" 2>/dev/null || true; wait "$peer" 2>/dev/null || true; peer=""; fi; }
trap 'stoppeer; rm -rf "$work"' EXIT
runs=${ROUNDS:-3}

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

# One line a run, seconds.
wall() { local t; t=$(bench_secs "$@"); echo "${t%% *}"; }
ours_imap() {
  rm -rf "$work/in" && mkdir -p "$work/in"
  IMAP_USER=joe IMAP_PASSWORD=pa55word wall "$build/tests/imap_demo" 127.0.0.1 "$port" "$work/in"
  n=$(ls "$work/in" | wc -l); [ "$n" = 1000 ] || { echo "IMAP: $n files, not 1000" >&2; exit 1; }
}
imaplib() {
  rm -rf "$work/inpy" && mkdir -p "$work/inpy"
  wall $py "$work/imaplib_fetch.py" 127.0.0.1 "$port" "$work/inpy"
}
ours_nntp() {
  wall "$build/tests/nntp_demo" 127.0.0.1 "$port" local.bench "$work/ours.batch"
  n=$(grep -c '^#! rnews ' "$work/ours.batch"); [ "$n" = 5000 ] || { echo "NNTP: $n articles, not 5000" >&2; exit 1; }
}
nntplib() { wall $py "$work/nntplib_fetch.py" 127.0.0.1 "$port" local.bench "$work/py.batch"; }

bench_stamp start
# ---- IMAP ----
startpeer $py "$here/dovecot_peer.py" "$work/imap" joe pa55word --protocol imap --lifetime 900
ours_imap >/dev/null; imaplib >/dev/null  # untimed: dovecot's index, the page cache
diff -r "$work/in" "$work/inpy" >/dev/null || { echo "IMAP: the two clients fetched different mails"; exit 1; }
bench_rounds "$runs" "$work" ours_imap imaplib
diff -r "$work/in" "$work/inpy" >/dev/null || { echo "IMAP: the two clients fetched different mails"; exit 1; }
stoppeer

# ---- NNTP ----
startpeer $py "$here/nntp_server.py" "$work/news" --lifetime 900
ours_nntp >/dev/null; nntplib >/dev/null  # untimed
cmp -s "$work/ours.batch" "$work/py.batch" || { echo "NNTP: the two clients fetched different articles"; exit 1; }
bench_rounds "$runs" "$work" ours_nntp nntplib
cmp -s "$work/ours.batch" "$work/py.batch" || { echo "NNTP: the two clients fetched different articles"; exit 1; }
stoppeer
bench_stamp end

python3 "$root/bench/stats.py" row "IMAP 1000 x 20 KiB from dovecot" s ours "$work/ours_imap.t" imaplib "$work/imaplib.t"
python3 "$root/bench/stats.py" row "NNTP 5000 articles from news server" s ours "$work/ours_nntp.t" nntplib "$work/nntplib.t"
