#!/usr/bin/env bash
# Times the board and system statistics beside awk: COUNT (200,000)
# generated messages in 200 boards from 5,000 systems, imported into a
# program directory; the same messages exported as a sender/board/size list
# (one tab-separated line each) for awk, which sums messages and bytes per
# system (the text after the last "@", cut to 20) and per board and sorts
# both tables by size (sort -k). Ours walks the message base and writes
# both reports. Prints seconds and the ratio ours / awk. Builds a release
# tree in build/bench unless DUNRIK_BENCH_BIN names a benchmark binary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
count=${COUNT:-200000}
bench="${DUNRIK_BENCH_BIN:-$build/bench/dunrik_bench}"
if [ -z "${DUNRIK_BENCH_BIN:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
  cmake --build "$build" --target dunrik_bench dunrik_res -j3 >/dev/null
fi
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
theirs() {
  local t0 t1
  t0=$(date +%s%N)
  awk -F'\t' '{ s = $2; sub(/.*@/, "", s); s = substr(s, 1, 20); m[s]++; b[s] += $3 }
              END { for (k in m) printf "%s\t%d\t%d\n", k, m[k], int((b[k] + 512) / 1024) }' "$work/list.tsv" \
    | sort -t$'\t' -k3,3nr -k2,2nr > "$work/systems.awk"
  awk -F'\t' '{ m[$1]++; b[$1] += $3 }
              END { for (k in m) printf "%s\t%d\t%d\n", k, m[k], int((b[k] + 512) / 1024) }' "$work/list.tsv" \
    | sort -t$'\t' -k3,3nr -k2,2nr > "$work/boards.awk"
  t1=$(date +%s%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e9 }'
}
cat "$work/list.tsv" > /dev/null
ours > /dev/null  # the message base into the page cache
read -r t_ours rows < <(ours)
t_awk=$(theirs)
awkrows=$(( $(wc -l < "$work/systems.awk") + $(wc -l < "$work/boards.awk") ))
printf '%-28s %10s %8s %10s %8s %9s\n' statistics ours rows awk rows ours/awk
printf '%-28s %10.2f %8d %10.2f %8d %9.2f\n' "boards + systems ($count)" "$t_ours" "$rows" "$t_awk" "$awkrows" \
  "$(awk -v a="$t_ours" -v b="$t_awk" 'BEGIN { print a / b }')"
