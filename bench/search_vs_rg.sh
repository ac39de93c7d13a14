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
# words are rare enough that the mark list (20,000) never fills; the page
# cache is warmed for both sides before each search. Everything lives below
# a scratch directory in /tmp, removed at the end. Prints wall and CPU
# seconds per search (medians of ROUNDS interleaved rounds), the ratios
# ours / rg and ours / grep, the date and the load. Builds a release tree
# in build/bench (unless DUNRIK_BENCH_BIN names a binary); installs
# ripgrep when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
count=${COUNT:-200000}
size=${SIZE:-5000}
if ! command -v rg >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq ripgrep >/dev/null
fi
# DUNRIK_BENCH_BIN: a benchmark binary built elsewhere (skips the build).
bench="${DUNRIK_BENCH_BIN:-$build/bench/dunrik_bench}"
if [ -z "${DUNRIK_BENCH_BIN:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
  cmake --build "$build" --target dunrik_bench -j3 >/dev/null
fi

# DUNRIK_SEARCH_WORK: a directory kept between runs (the texts and the
# filled program directory are made once, e.g. for a run before and one
# after a change).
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
    "$bench" --benchmark_filter='BM_FillProgramDirectory' >/dev/null)
  rm -f "$work/base.zer"
  touch "$work/filled"
  sync
fi
echo "$count messages; the mbox: $(du -h "$work/texts.mbox" | cut -f1)"

# Wall and CPU seconds of one command: "wall cpu".
secs() { /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" > "$work/out" 2>/dev/null || true; awk '{ print $1, $2 + $3 }' "$work/time"; }
ours() {
  DUNRIK_SEARCH_HOME="$work/home" DUNRIK_SEARCH_TEXT="$1" DUNRIK_SEARCH_OPTS="$2" \
    "$bench" --benchmark_filter='BM_SearchFullText' --benchmark_format=json > "$work/ours.json"
  python3 -c 'import json,sys; b=json.load(open(sys.argv[1]))["benchmarks"][0]; print(int(b["found"]))' "$work/ours.json"
}
hits() { awk -F: '{ n += $NF } END { print n + 0 }' "$work/out"; }
export work

ours zzzzzz i > /dev/null  # the message base into the page cache, as the texts below
rounds=${ROUNDS:-5}
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
printf '%-20s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n' search found wall cpu rg-wall rg-cpu grep-wall grep-cpu \
  "w/rg" "cpu/rg" "w/grep"
row() {
  local name=$1 text=$2 opts=$3 rgcmd=$4 grepcmd=$5 r f_ours f_rg f_grep
  # warm the page cache for every contender alike
  cat "$work/texts.mbox" > /dev/null
  : > "$work/rows"
  for r in $(seq "$rounds"); do
    read -r ow oc < <(secs "$bench" --benchmark_filter='BM_SearchFullText' --benchmark_format=json)
    f_ours=$(python3 -c 'import json,sys; print(int(json.load(open(sys.argv[1]))["benchmarks"][0]["found"]))' "$work/out")
    read -r rw rc < <(secs bash -c "$rgcmd"); f_rg=$(hits)
    read -r gw gc < <(secs bash -c "$grepcmd"); f_grep=$(hits)
    echo "$ow $oc $rw $rc $gw $gc" >> "$work/rows"
  done
  col() { awk -v c="$1" '{ print $c }' "$work/rows" | median; }
  ratio() { awk -v a="$1" -v b="$2" '{ print $a / ($b > 0 ? $b : 0.001) }' "$work/rows" | median; }
  printf '%-20s %7s %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f   (found: rg %s, grep %s)\n' "$name" "$f_ours" \
    "$(col 1)" "$(col 2)" "$(col 3)" "$(col 4)" "$(col 5)" "$(col 6)" "$(ratio 1 3)" "$(ratio 2 4)" "$(ratio 1 5)" "$f_rg" "$f_grep"
}
search() {
  export DUNRIK_SEARCH_HOME="$work/home" DUNRIK_SEARCH_TEXT="$2" DUNRIK_SEARCH_OPTS="$3"
  row "$@"
}
search "one word" zephyrine i "rg -c -i -F zephyrine $work/texts.mbox" "grep -ciF zephyrine $work/texts.mbox"
search "three words (AND)" "quokkamatic brontolux wombatique" ai \
  "rg -c -i -F -e quokkamatic -e brontolux -e wombatique $work/texts.mbox" \
  "grep -ciF -e quokkamatic -e brontolux -e wombatique $work/texts.mbox"
search "regular expression" 'zephyr[a-z]+ no [0-9]*7\b' ri \
  "rg -c -i 'zephyr[a-z]+ no [0-9]*7\\b' $work/texts.mbox" "grep -ciE 'zephyr[a-z]+ no [0-9]*7\\b' $work/texts.mbox"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
