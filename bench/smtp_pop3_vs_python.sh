#!/usr/bin/env bash
# Times the mail clients on loopback beside Python's standard clients:
#   SMTP: 500 mails of 10 KiB from one batch file to aiosmtpd, our
#         smtp_demo beside smtplib (one connection, one transaction per mail);
#   POP3: 1,000 mails of 20 KiB from dovecot, our pop3_demo beside poplib
#         (USER/PASS, every mail fetched with RETR into a file of its own).
# One untimed run of each side first, then ROUNDS (3) rounds, the order
# turned every round; every run's result is checked (500 mails arrived,
# 1,000 files written with the expected bytes). Prints the medians, the
# medians of the rounds' own ratios, and the date and load before the first
# round and after the last. Builds a release tree in build/bench; leaves
# nothing in the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
bench_build smtp_demo pop3_demo
py=/usr/bin/python3
here="$root/tests/transport"
work=$(mktemp -d)
chmod 755 "$work"  # dovecot's own users must reach the mailbox below it
peer=""
stoppeer() { if [ -n "$peer" ]; then kill "$peer" 2>/dev/null || true; wait "$peer" 2>/dev/null || true; peer=""; fi; }
trap 'stoppeer; rm -rf "$work"' EXIT
runs=${ROUNDS:-3}

# ---- the loads ----
$py - "$work" <<'EOF'
import os, sys
work = sys.argv[1]
line = "x" * 78
with open(os.path.join(work, "batch"), "w", newline="\n") as f:
    f.write("HELO point.example\n")
    for i in range(500):
        f.write("MAIL FROM:<joe@point.example>\nRCPT TO:<ann@box.example>\nDATA\n")
        f.write("Subject: mail %d\n\n" % i)
        size = 0
        while size < 10240:
            l = ("." if size % 800 == 0 else "") + line
            f.write(("." + l if l.startswith(".") else l) + "\n")
            size += len(l) + 1
        f.write(".\n")
    f.write("QUIT\n")
md = os.path.join(work, "pop", "Maildir")
for sub in ("new", "cur", "tmp"):
    os.makedirs(os.path.join(md, sub))
for i in range(1000):
    with open(os.path.join(md, "new", "%d.M%dP1.bench" % (1000000000 + i, i)), "w") as f:
        f.write("Subject: mail %d\n\n" % i + (line + "\n") * (20480 // 79))
EOF
cat >"$work/smtplib_send.py" <<'EOF'
import smtplib, sys
host, port, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
lines = open(path, encoding="latin-1").read().split("\n")
s = smtplib.SMTP(host, port)
i = 0
sender, rcpts = None, []
while i < len(lines):
    l = lines[i]
    if l.startswith("MAIL FROM:"):
        sender, rcpts = l[l.index("<") + 1:l.index(">")], []
    elif l.startswith("RCPT TO:"):
        rcpts.append(l[l.index("<") + 1:l.index(">")])
    elif l == "DATA":
        j = lines.index(".", i)
        body = "\r\n".join(x[1:] if x.startswith(".") else x for x in lines[i + 1:j]) + "\r\n"
        s.sendmail(sender, rcpts, body.encode("latin-1"))
        i = j
    i += 1
s.quit()
EOF
cat >"$work/poplib_fetch.py" <<'EOF'
import poplib, sys
host, port, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
p = poplib.POP3(host, port)
p.user("joe"); p.pass_("pa55word")
count, _ = p.stat()
for i in range(1, count + 1):
    _, lines, _ = p.retr(i)
    with open("%s/%d" % (out, i), "wb") as f:
        f.write(b"".join(l + b"\n" for l in lines))
p.quit()
print("fetched", count)
EOF

# One line a run, seconds.
wall() { local t; t=$(bench_secs "$@"); echo "${t%% *}"; }

# ---- SMTP ----
startsmtp() {
  rm -rf "$work/smtpout" && mkdir -p "$work/smtpout"
  $py "$here/smtp_aiosmtpd.py" "$work/smtpout" --lifetime 600 >"$work/port" &
  peer=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  port=$(cat "$work/port")
}
checksmtp() {
  local n
  n=$(ls "$work/smtpout" | grep -c '\.eml$' || true)
  [ "$n" = 500 ] || { echo "SMTP: $n mails arrived, not 500" >&2; exit 1; }
}
ours_smtp() {
  local t
  startsmtp
  t=$(DEBUG="*$work/debug.txt" wall "$build/tests/smtp_demo" 127.0.0.1 "$port" "$work/batch")
  stoppeer; checksmtp; echo "$t"
}
smtplib() {
  local t
  startsmtp
  t=$(wall $py "$work/smtplib_send.py" 127.0.0.1 "$port" "$work/batch")
  stoppeer; checksmtp; echo "$t"
}
bench_stamp start
ours_smtp >/dev/null; smtplib >/dev/null  # untimed: the page cache
bench_rounds "$runs" "$work" ours_smtp smtplib

# ---- POP3 ----
$py "$here/dovecot_peer.py" "$work/pop" joe pa55word --lifetime 600 >"$work/port" &
peer=$!
for _ in $(seq 150); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
[ -n "$port" ] || { echo "dovecot did not start"; exit 1; }
checkpop() {
  local n
  n=$(ls "$1" | wc -l)
  [ "$n" = 1000 ] || { echo "POP3: $n files, not 1000" >&2; exit 1; }
}
ours_pop3() {
  local t
  rm -rf "$work/in" && mkdir -p "$work/in"
  t=$(DEBUG="*$work/debug.txt" POP3_USER=joe POP3_PASSWORD=pa55word wall "$build/tests/pop3_demo" 127.0.0.1 "$port" "$work/in")
  checkpop "$work/in"; echo "$t"
}
poplib() {
  local t
  rm -rf "$work/inpy" && mkdir -p "$work/inpy"
  t=$(wall $py "$work/poplib_fetch.py" 127.0.0.1 "$port" "$work/inpy")
  checkpop "$work/inpy"; echo "$t"
}
ours_pop3 >/dev/null; poplib >/dev/null  # untimed: dovecot's index, the page cache
# Both clients must have written the same mails.
diff -r "$work/in" "$work/inpy" >/dev/null || { echo "POP3: the two clients fetched different mails"; exit 1; }
bench_rounds "$runs" "$work" ours_pop3 poplib
diff -r "$work/in" "$work/inpy" >/dev/null || { echo "POP3: the two clients fetched different mails"; exit 1; }
stoppeer
bench_stamp end

python3 "$root/bench/stats.py" row "SMTP 500 x 10 KiB to aiosmtpd" s ours "$work/ours_smtp.t" smtplib "$work/smtplib.t"
python3 "$root/bench/stats.py" row "POP3 1000 x 20 KiB from dovecot" s ours "$work/ours_pop3.t" poplib "$work/poplib.t"
