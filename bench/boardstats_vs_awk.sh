#!/usr/bin/env bash
# Times the board and system statistics beside awk: COUNT (200,000)
# generated messages in 200 boards from 5,000 systems, imported into a
# program directory; the same messages exported as a sender/board/size list
# (one tab-separated line each) for awk, which sums messages and bytes per
# system (the text after the last "@", cut to 20) and per board and sorts
# both tables by size (sort -k). Ours walks the message base and writes
# both reports (timed inside the benchmark program, as the running program
# makes them; awk and sort as the whole pipeline). One untimed run of each
# side first, then ROUNDS (5) rounds, the order turned every round; prints
# the medians, the median of the rounds' own ratios ours / awk, and the
# date and load before the first round and after the last. Builds a
# release tree in build/bench unless DUNRIK_BENCH_BIN names a benchmark
# binary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
count=${COUNT:-200000}
rounds=${ROUNDS:-5}
bench="${DUNRIK_BENCH_BIN:-$build/bench/dunrik_bench}"
[ -n "${DUNRIK_BENCH_BIN:-}" ] || bench_build dunrik_bench dunrik_res
res="${DUNRIK_BENCH_RES:-$(dirname "$(dirname "$bench")")/TAMRIX-E.RES}"

work=$(mktemp -d /tmp/dunrik_stat_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

python3 - "$count" "$work/base.zer" "$work/list.tsv" <<'PY'
import random, sys
count, zer, tsv = int(sys.argv[1]), sys.argv[2], sys.argv[3]
rnd = random.Random(11)
with open(zer, "wb") as z, open(tsv, "w") as t:
    for n in range(count):
        board = f"/BENCH/STAT{n % 200}"
        sender = f"user{n % 313}@host{rnd.randrange(5000)}.example.org"
        body = ("x" * rnd.randrange(50, 400) + "\r\n").encode()
        z.write((f"EMP: {board}\r\nABS: {sender}\r\nBET: Msg {n}\r\n"
                 f"EDA: 2026010100{n // 60 % 60:02d}{n % 60:02d}W+0\r\nMID: b{n}@example.org\r\nLEN: {len(body)}\r\n\r\n").encode() + body)
        t.write(f"{board}\t{sender}\t{len(body)}\n")
PY
(cd "$work" && DUNRIK_FILL_HOME="$work/home" DUNRIK_FILL_BUFFER="$work/base.zer" \
  "$bench" --benchmark_filter='BM_FillProgramDirectory' >/dev/null)
rm -f "$work/base.zer"
sync

ours() {
  DUNRIK_STAT_HOME="$work/home" DUNRIK_STAT_RES="$res" \
    "$bench" --benchmark_filter='BM_BoardAndSystemStatistics' --benchmark_format=json > "$work/ours.json"
  python3 -c 'import json,sys; b=json.load(open(sys.argv[1]))["benchmarks"][0]; print(b["real_time"]/1000, int(b["rows"]))' "$work/ours.json"
}
with_awk() {
  local t0 t1
  t0=$EPOCHREALTIME
  awk -F'\t' '{ s = $2; sub(/.*@/, "", s); s = substr(s, 1, 20); m[s]++; b[s] += $3 }
              END { for (k in m) printf "%s\t%d\t%d\n", k, m[k], int((b[k] + 512) / 1024) }' "$work/list.tsv" \
    | sort -t$'\t' -k3,3nr -k2,2nr > "$work/systems.awk"
  awk -F'\t' '{ m[$1]++; b[$1] += $3 }
              END { for (k in m) printf "%s\t%d\t%d\n", k, m[k], int((b[k] + 512) / 1024) }' "$work/list.tsv" \
    | sort -t$'\t' -k3,3nr -k2,2nr > "$work/boards.awk"
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
ours >/dev/null; with_awk >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$rounds" "$work" ours with_awk
bench_stamp end
rows=$(tail -n 1 "$work/ours.t" | cut -d' ' -f2)
awkrows=$(( $(wc -l < "$work/systems.awk") + $(wc -l < "$work/boards.awk") ))
echo "boards + systems of $count messages: our report rows $rows, awk's $awkrows"
python3 "$root/bench/stats.py" row "statistics" s ours "$work/ours.t" awk "$work/with_awk.t"
