#!/usr/bin/env bash
# Times the full-text search beside ripgrep and grep on the same messages:
# COUNT (200,000) generated messages of about SIZE (5,000) bytes each,
# about 1 GB, imported into a program directory for us and written as one
# mbox for the peers, which is how a user of rg or grep keeps them. Each
# side makes one pass over the texts per search: one word (rg -c -i -F,
# grep -ciF), three words ("a": we count the messages that hold all three;
# rg and grep take the three as patterns of one pass, -e each), and a
# regular expression (rg -c -i, grep -ciE). Hit counts differ in kind (we
# count messages, rg and grep lines) and are printed for reference. The
# words are rare enough that the mark list (20,000) never fills.
# rg, as a user starts it, reads a single file through a memory mapping, as
# our search reads the stores; on a busy machine scanning through a mapping
# can take several times the CPU of reading through a buffer, so rg is also
# run with --no-mmap (the same search, reading through a buffer) and both
# are shown.
# What is timed is what the user waits for: ours, the search in a program
# whose message base is open, as it is in the running program
# (bench/search_bench.cpp: wall and CPU time of the search call); rg and
# grep, their whole process, as a user runs them. Our whole process (start,
# opening the base, the search, closing) is shown beside, not compared.
# Before the rounds of each search every side runs it once untimed, so
# that the page cache holds its own files (our stores, the mbox) alike;
# then ROUNDS (5) rounds, the order of the four turned every round. Prints
# the medians of wall and CPU seconds per search, the medians of the
# rounds' own ratios ours / each peer, and the date and load before the
# first round and after the last. Builds a release tree in
# build/bench (unless DUNRIK_BENCH_BIN names a benchmark binary).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
count=${COUNT:-200000}
size=${SIZE:-5000}
rounds=${ROUNDS:-5}
for p in rg grep; do command -v $p >/dev/null || { echo "$p is not installed (scripts/setup bench)"; exit 1; }; done
# DUNRIK_BENCH_BIN: a benchmark binary built elsewhere (skips the build).
bench="${DUNRIK_BENCH_BIN:-$build/bench/dunrik_bench}"
[ -n "${DUNRIK_BENCH_BIN:-}" ] || bench_build dunrik_bench

if [ -n "${DUNRIK_SEARCH_WORK:-}" ]; then
  work=$DUNRIK_SEARCH_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/dunrik_search_bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
if [ ! -f "$work/generated" ]; then
rm -rf "$work/home" "$work/texts.mbox"
mkdir -p "$work/home"
python3 - "$count" "$size" "$work/base.zer" "$work/texts.mbox" <<'PY'
import os, random, sys
count, size, zer, mbox = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
rnd = random.Random(7)
syll = ["ka", "lo", "mi", "ne", "tu", "ra", "si", "vo", "de", "ba", "xe", "qui"]
vocab = ["".join(rnd.choice(syll) for _ in range(rnd.randint(2, 4))) for _ in range(5000)]
rare = {"zephyrine": 0.004, "quokkamatic": 0.1, "brontolux": 0.1, "wombatique": 0.1}
with open(zer, "wb") as z, open(mbox, "wb") as m:
    for n in range(count):
        words, length = [], 0
        while length < size:
            w = rnd.choice(vocab)
            if rnd.random() < 0.3:
                w = w.capitalize()
            words.append(w)
            length += len(w) + 1
        lines = [" ".join(words[i:i + 12]) for i in range(0, len(words), 12)]
        for w, p in rare.items():
            if rnd.random() < p:
                lines[rnd.randrange(len(lines))] += " " + (w.upper() if rnd.random() < 0.5 else w) + f" no {n % 1000}"
        body = ("\r\n".join(lines) + "\r\n").encode()
        z.write((f"EMP: /BENCH/SEARCH{n % 50}\r\nABS: user{n % 997}@example.org\r\nBET: Msg {n}\r\n"
                 f"EDA: 2026010100{n // 60 % 60:02d}{n % 60:02d}W+0\r\nMID: s{n}@example.org\r\nLEN: {len(body)}\r\n\r\n").encode() + body)
        m.write((f"From user{n % 997}@example.org Thu Jan  1 00:00:00 2026\n"
                 f"From: user{n % 997}@example.org\nSubject: Msg {n}\nMessage-ID: <s{n}@example.org>\n\n").encode()
                + body.replace(b"\r\n", b"\n") + b"\n")
PY
touch "$work/generated"
fi
if [ ! -f "$work/filled" ]; then
  (cd "$work" && DUNRIK_FILL_HOME="$work/home" DUNRIK_FILL_BUFFER="$work/base.zer" \
    "$bench" --benchmark_filter='BM_FillProgramDirectory' >/dev/null 2>&1)
  rm -f "$work/base.zer"
  touch "$work/filled"
  sync
fi
echo "$count messages; the mbox: $(du -h "$work/texts.mbox" | cut -f1), our program directory: $(du -sh "$work/home" | cut -f1)"

# Each side prints one line a run: wall and CPU seconds, then what it found;
# ours also the wall and CPU seconds of its whole process and the seconds
# of opening and closing the base in it.
ours() {
  local p
  p=$(bench_out="$work/ours.json" bench_secs "$bench" --benchmark_filter='^BM_SearchFullText' --benchmark_format=json)
  python3 -c 'import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
if b.get("error_occurred"):
    sys.exit("ours: " + b.get("error_message", "failed"))
print(b["real_time"] / 1000, b["cpu_time"] / 1000, int(b["found"]), sys.argv[2], b["open_s"], b["close_s"])' "$work/ours.json" "$p"
}
hits() { awk -F: '{ n += $NF } END { print n + 0 }' "$1"; }
# rg and grep exit with 1 when nothing matched. rg reads a single file
# through a memory mapping unless told otherwise; where scanning through a
# mapping is slow on a machine (both ours and rg's default pay it), rg
# --no-mmap shows what rg does reading through a buffer.
peer() {  # peer NAME COMMAND...
  local name=$1 t
  shift
  t=$(bench_out="$work/$name.out" bench_maxrc=1 bench_secs "$@")
  echo "$t $(hits "$work/$name.out")"
}
with_rg() { peer rg "${rgcmd[@]}"; }
with_rg_read() { peer rg_read "${rgcmd[0]}" --no-mmap "${rgcmd[@]:1}"; }
with_grep() { peer grep "${grepcmd[@]}"; }

search() {  # search NAME TEXT OPTS: rgcmd and grepcmd set
  local name=$1
  export DUNRIK_SEARCH_HOME="$work/home" DUNRIK_SEARCH_TEXT="$2" DUNRIK_SEARCH_OPTS="$3"
  rm -f "$work"/{ours,with_rg,with_rg_read,with_grep}.t
  # untimed: each side's own files into the page cache
  ours >/dev/null; with_rg >/dev/null; with_rg_read >/dev/null; with_grep >/dev/null
  bench_rounds "$rounds" "$work" ours with_rg with_rg_read with_grep
  python3 - "$name" "$work" "$root/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from stats import median, column, line
name, work = sys.argv[1], sys.argv[2]
sides = [("ours", "ours"), ("rg", "with_rg"), ("rg --no-mmap", "with_rg_read"), ("grep", "with_grep")]
c = lambda f, i: column(f"{work}/{f}.t", i)
print(f"{name} (found: ours {int(c('ours', 3)[-1])} messages; rg {int(c('with_rg', 3)[-1])} lines, "
      f"rg --no-mmap {int(c('with_rg_read', 3)[-1])}, grep {int(c('with_grep', 3)[-1])})")
for i, kind in ((1, "wall"), (2, "CPU")):
    print("  " + line(kind, "s", ("ours", c("ours", i)), [(n, c(f, i)) for n, f in sides[1:]]))
print(f"  our whole process {median(c('ours', 4)):.3f} s wall, {median(c('ours', 5)):.3f} s CPU "
      f"(opening the base {median(c('ours', 6)):.3f} s, closing it {median(c('ours', 7)):.3f} s)")
PY
}
bench_stamp start
rgcmd=(rg -c -i -F zephyrine "$work/texts.mbox")
grepcmd=(grep -ciF zephyrine "$work/texts.mbox")
search "one word" zephyrine i
rgcmd=(rg -c -i -F -e quokkamatic -e brontolux -e wombatique "$work/texts.mbox")
grepcmd=(grep -ciF -e quokkamatic -e brontolux -e wombatique "$work/texts.mbox")
search "three words (AND)" "quokkamatic brontolux wombatique" ai
rgcmd=(rg -c -i 'zephyr[a-z]+ no [0-9]*7\b' "$work/texts.mbox")
grepcmd=(grep -ciE 'zephyr[a-z]+ no [0-9]*7\b' "$work/texts.mbox")
search "regular expression" 'zephyr[a-z]+ no [0-9]*7\b' ri
echo "ours: the search with the base open, as in the running program; the peers: their whole process;"
echo "ratios: the medians of the rounds' own ratios"
bench_stamp end
