#!/usr/bin/env bash
# Times the mail journey from a POP3 server to the first screen beside
# fetchmail and mutt: COUNT (10,000) generated mails wait in a local
# dovecot (tests/transport/dovecot_peer.py, loopback, a free port).
#   ours:   a program directory whose one server "POP" is of the POP3 type
#           (written by bench/pop3home_bench.cpp: the first-start wizard
#           offers no POP3 server); `dunrik /n:POP` on a pseudo terminal of
#           80x25 calls it at start: fetch, convert, import, then the
#           main window; the time runs from exec until the board list
#           shows the private board the mails went into.
#   theirs: `fetchmail` fetches every mail (keep, no syslog) and hands each
#           to procmail's `formail` appending to an mbox, then `mutt -f`
#           opens the mbox until its index shows.
# Mails stay on the server, so every run fetches them all again (ours into
# a fresh program directory, theirs into a fresh mbox). One untimed run of
# each side first (dovecot's index, the page cache), then RUNS (5) rounds,
# the order of the two sides turned every round; the medians of the rounds
# and the median of the rounds' own ratios are printed, with the date and
# load before the first round and after the last. Every run is checked:
# COUNT known mail ids (ours), COUNT mails in the mbox (theirs).
# Ours is also split by a watcher of the spool directory (a stat of the
# file names every half millisecond): the first half of the fetch (mail 1
# to mail COUNT/2 stored), the second half (to mail COUNT), and the
# conversion of the fetched mails (to the committed batch IMPORT.ZER);
# a fetch that stays linear has a second half no slower than the first.
# The watcher also reads the CPU time of the program this script started
# (by its process id) at each mark: on a loaded machine the wall time of
# a half says little on its own.
# OURS_ONLY=1 runs ours alone (the peer takes many minutes for 10,000).
# Builds a release tree in build/bench (DUNRIK_BENCH_BUILD; DUNRIK_BIN
# times a program built elsewhere, an older one to compare); everything
# else lives in a temp dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
count=${COUNT:-10000}
runs=${RUNS:-5}
needed="dovecot"; [ -n "${OURS_ONLY:-}" ] || needed="$needed fetchmail formail mutt"
for p in $needed; do
  command -v "$p" >/dev/null || [ -x "/usr/sbin/$p" ] || { echo "$p is not installed (scripts/setup bench)"; exit 1; }
done
bench_build dunrik dunrik_bench dunrik_res
bin=$(realpath "${DUNRIK_BIN:-$build/dunrik}")

work=$(mktemp -d /tmp/dunrik_journey_bench.XXXXXX)
chmod 755 "$work"  # dovecot's own users must reach the mailbox below it
peer=""
stoppeer() { if [ -n "$peer" ]; then kill "$peer" 2>/dev/null || true; wait "$peer" 2>/dev/null || true; peer=""; fi; }
trap 'stoppeer; rm -rf "$work"' EXIT
user=joe
pass=pa55word

# The mails: plain text of 1 to 8 KiB, each with its own id and date.
python3 - "$work/pop/Maildir/new" "$count" <<'PY'
import os, random, sys
out, count = sys.argv[1], int(sys.argv[2])
os.makedirs(out, exist_ok=True)
rnd = random.Random(7)
words = "the point fetched mail from its server and imported it into the base".split()
for i in range(count):
    body = []
    size = rnd.randrange(1024, 8192)
    while size > 0:
        line = " ".join(rnd.choice(words) for _ in range(11))
        body.append(line)
        size -= len(line) + 1
    with open(os.path.join(out, "%d.M%dP1.bench" % (1700000000 + i, i)), "w") as f:
        f.write("From: Sender %d <sender%d@host%d.example.org>\n" % (i % 97, i % 97, i % 13))
        f.write("To: joe@bench.example\n")
        f.write("Subject: Bench mail number %d\n" % i)
        f.write("Date: Mon, 07 Dec 2026 %02d:%02d:%02d +0000\n" % (i // 3600 % 24, i // 60 % 60, i % 60))
        f.write("Message-ID: <m%d@host%d.example.org>\n" % (i, i % 13))
        f.write("MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n\n")
        f.write("\n".join(body) + "\n")
PY

python3 "$root/tests/transport/dovecot_peer.py" "$work/pop" "$user" "$pass" --lifetime 1800 >"$work/port" &
peer=$!
for _ in $(seq 300); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
[ -n "$port" ] || { echo "dovecot did not start"; exit 1; }


ours_once() {
  rm -rf "$work/home" && mkdir -p "$work/home"
  (cd "$work" && DUNRIK_POP3_HOME="$work/home" DUNRIK_POP3_PORT="$port" DUNRIK_POP3_USER="$user" \
    DUNRIK_POP3_PASS="$pass" "$build/bench/dunrik_bench" --benchmark_filter='BM_Pop3ProgramDirectory' >/dev/null 2>&1)
  echo "$build/TAMRIX-E.RES" > "$work/home/tamrix.rsp"
  rm -f "$work/marks" "$work/pid"
  python3 - "$work/home/SPOOL/POP.INC" "$count" "$work/pid" >"$work/marks" <<'PY' &
import os, sys, time
spool, count, pidfile = sys.argv[1], int(sys.argv[2]), sys.argv[3]
t0 = time.perf_counter()
deadline = t0 + 900
tick = os.sysconf("SC_CLK_TCK")
pid = None
def ownpid():
    # The process this run started, as bench/firstscreen.py names it: not
    # some other copy of the same binary that may run on the machine.
    try:
        return int(open(pidfile).read())
    except (OSError, ValueError):
        return None
def cpu():
    # The program's user and system time so far, with that of the children
    # it has waited for (0 once it is gone).
    try:
        f = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        return sum(int(x) for x in f[11:15]) / tick
    except (OSError, TypeError, IndexError):
        return 0.0
marks, cpus = [], []
for name in ("1.mail", "%d.mail" % (count // 2), "%d.mail" % count, "IMPORT.ZER"):
    path = os.path.join(spool, name)
    while not os.path.exists(path) and time.perf_counter() < deadline:
        pid = pid or ownpid()
        time.sleep(0.0005)
    marks.append(time.perf_counter() - t0)
    pid = pid or ownpid()
    cpus.append(cpu())
print(" ".join("%.3f" % m for m in marks + cpus))
PY
  local watcher=$!
  local t
  t=$(cd "$work" && env DUNRIK_HOME="$work/home" TERM=xterm LANG=C.UTF-8 LC_ALL=C.UTF-8 FIRSTSCREEN_PIDFILE="$work/pid" \
    python3 "$root/bench/firstscreen.py" "/$user/bench.example" "" "$bin" /nb /n:POP)
  wait "$watcher"
  local known
  known=$(grep -c . "$work/home/POP.UDL" 2>/dev/null || true)
  [ "$known" = "$count" ] || { echo "ours: $known mails known, not $count" >&2; exit 1; }
  echo "$t $(cat "$work/marks")"
}
theirs_once() {
  rm -f "$work/fetched.mbox" "$work/.fetchids"
  cat > "$work/fetchmailrc" <<EOF
set no syslog
poll 127.0.0.1 protocol pop3 port $port
  user "$user" password "$pass" is "$USER" here
  keep fetchall no rewrite sslproto ''
  mda "/usr/bin/formail >> $work/fetched.mbox"
EOF
  chmod 600 "$work/fetchmailrc"
  local t0 t1 t2
  t0=$(date +%s.%N)
  HOME="$work" fetchmail -s -f "$work/fetchmailrc" --nodetach --idfile "$work/.fetchids" >"$work/fetchmail.log" 2>&1 ||
    { echo "fetchmail failed:" >&2; cat "$work/fetchmail.log" >&2; exit 1; }
  t1=$(date +%s.%N)
  t2=$(cd "$work" && env TERM=xterm LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$work" \
    python3 "$root/bench/firstscreen.py" "q:Quit" "" mutt -n -F /dev/null -R -f "$work/fetched.mbox")
  local n
  n=$(grep -c '^From ' "$work/fetched.mbox" || true)
  [ "$n" = "$count" ] || { echo "theirs: $n mails in the mbox, not $count" >&2; exit 1; }
  echo "$t1 $t0 $t2" | awk '{ printf "%.3f %.3f\n", $1 - $2 + $3, $1 - $2 }'
}
mkdir -p "$work/Mail"  # mutt's folder, so that it asks nothing
export USER="${USER:-$(id -un)}"

ours() { ours_once; }
theirs() { if [ -n "${OURS_ONLY:-}" ]; then echo "0 0"; else theirs_once; fi; }
# untimed: dovecot's index and the page cache serve both sides alike
ours >/dev/null
theirs >/dev/null
bench_stamp start
bench_rounds "$runs" "$work" ours theirs
bench_stamp end
paste -d' ' "$work/ours.t" "$work/theirs.t" >"$work/pairs"
python3 - "$work/pairs" "$count" "$root/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from stats import median as med
count = sys.argv[2]
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
# ours: total, the watcher's marks (1st stored, half, all, batch) and our
# CPU seconds at each; theirs: total, fetch
ours = med([r[0] for r in rows])
first = med([r[2] - r[1] for r in rows])
second = med([r[3] - r[2] for r in rows])
conv = med([r[4] - r[3] for r in rows])
cfirst = med([r[6] - r[5] for r in rows])
csecond = med([r[7] - r[6] for r in rows])
theirs = med([r[9] for r in rows])
fetch = med([r[10] for r in rows])
ratio = med([r[0] / r[9] for r in rows]) if theirs > 0 else 0
fratio = med([r[4] / r[10] for r in rows]) if theirs > 0 else 0
print(f"POP3 journey, {count} mails, medians of {len(rows)} rounds, the order of the sides turned every round:")
print(f"  ours {ours:.3f} s (fetch, convert, import, first screen): first half of the fetch {first:.3f} s, "
      f"second half {second:.3f} s (second/first {med([(r[3] - r[2]) / max(r[2] - r[1], 0.001) for r in rows]):.2f}), "
      f"conversion {conv:.3f} s")
print(f"  our CPU: first half {cfirst:.2f} s, second half {csecond:.2f} s (second/first "
      f"{med([(r[7] - r[6]) / max(r[6] - r[5], 0.01) for r in rows]):.2f})")
if theirs > 0:
    print(f"  fetchmail + formail {fetch:.3f} s + mutt -f {theirs - fetch:.3f} s = {theirs:.3f} s")
    print(f"  ours/theirs {ratio:.3f} (journey); start, fetch and conversion / fetchmail + formail {fratio:.3f}")
PY
