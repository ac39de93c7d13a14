#!/usr/bin/env bash
# Times the mail clients on loopback beside Python's standard clients:
#   SMTP: 500 mails of 10 KiB from one batch file to aiosmtpd, our
#         smtp_demo beside smtplib (one connection, one transaction per mail);
#   POP3: 1,000 mails of 20 KiB from dovecot, our pop3_demo beside poplib
#         (USER/PASS, every mail fetched with RETR into a file of its own).
# Best of three runs each; every run's result is checked (500 mails arrived,
# 1,000 files written with the expected bytes). Builds a release tree in
# build/bench; leaves nothing in the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target smtp_demo pop3_demo -j3 >/dev/null
py=/usr/bin/python3
here="$root/tests/transport"
work=$(mktemp -d)
chmod 755 "$work"  # dovecot's own users must reach the mailbox below it
peer=""
stoppeer() { if [ -n "$peer" ]; then kill "$peer" 2>/dev/null || true; wait "$peer" 2>/dev/null || true; peer=""; fi; }
trap 'stoppeer; rm -rf "$work"' EXIT
runs=3
now() { date +%s.%N; }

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

best() { sort -g | head -1; }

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
  [ "$n" = 500 ] || { echo "SMTP: $n mails arrived, not 500"; exit 1; }
}
smtpours=(); smtppy=()
for _ in $(seq $runs); do
  startsmtp
  t0=$(now); DEBUG="*$work/debug.txt" "$build/tests/smtp_demo" 127.0.0.1 "$port" "$work/batch"; t1=$(now)
  stoppeer; checksmtp; smtpours+=("$(echo "$t1 - $t0" | bc)")
  startsmtp
  t0=$(now); $py "$work/smtplib_send.py" 127.0.0.1 "$port" "$work/batch"; t1=$(now)
  stoppeer; checksmtp; smtppy+=("$(echo "$t1 - $t0" | bc)")
done
so=$(printf '%s\n' "${smtpours[@]}" | best); sp=$(printf '%s\n' "${smtppy[@]}" | best)

# ---- POP3 ----
$py "$here/dovecot_peer.py" "$work/pop" joe pa55word --lifetime 600 >"$work/port" &
peer=$!
for _ in $(seq 150); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
[ -n "$port" ] || { echo "dovecot did not start"; exit 1; }
checkpop() {
  local n
  n=$(ls "$1" | wc -l)
  [ "$n" = 1000 ] || { echo "POP3: $n files, not 1000"; exit 1; }
}
popours=(); poppy=()
for _ in $(seq $runs); do
  rm -rf "$work/in" && mkdir -p "$work/in"
  t0=$(now); DEBUG="*$work/debug.txt" POP3_USER=joe POP3_PASSWORD=pa55word "$build/tests/pop3_demo" 127.0.0.1 "$port" "$work/in" >/dev/null; t1=$(now)
  checkpop "$work/in"; popours+=("$(echo "$t1 - $t0" | bc)")
  rm -rf "$work/inpy" && mkdir -p "$work/inpy"
  t0=$(now); $py "$work/poplib_fetch.py" 127.0.0.1 "$port" "$work/inpy" >/dev/null; t1=$(now)
  checkpop "$work/inpy"; poppy+=("$(echo "$t1 - $t0" | bc)")
  # Both clients must have written the same mails.
  diff -r "$work/in" "$work/inpy" >/dev/null || { echo "POP3: the two clients fetched different mails"; exit 1; }
done
stoppeer
po=$(printf '%s\n' "${popours[@]}" | best); pp=$(printf '%s\n' "${poppy[@]}" | best)

printf 'SMTP 500 x 10 KiB to aiosmtpd:  ours %.3f s, smtplib %.3f s, ratio %.2f\n' "$so" "$sp" "$(echo "$so / $sp" | bc -l)"
printf 'POP3 1000 x 20 KiB from dovecot: ours %.3f s, poplib %.3f s, ratio %.2f\n' "$po" "$pp" "$(echo "$po / $pp" | bc -l)"
