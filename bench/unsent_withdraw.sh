#!/usr/bin/env bash
# Times withdrawing an unsent message near the start of an outgoing buffer
# of COUNT (50,000) messages and about 200 MB beside `grep -c '^MID:'`
# over the same buffer (a single pass that reads it once, as the withdraw
# must read and copy it). The withdraw search reads the headers only, then
# writes the shortened copy and renames it over the buffer. Prints the
# seconds of both and the ratio ours / grep. Builds a release tree in
# build/bench (unless DUNRIK_BENCH_BIN names a benchmark binary).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
count=${COUNT:-50000}
size=${SIZE:-3900}
bench="${DUNRIK_BENCH_BIN:-$build/bench/dunrik_bench}"
if [ -z "${DUNRIK_BENCH_BIN:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
  cmake --build "$build" --target dunrik_bench -j3 >/dev/null
fi

work=$(mktemp -d /tmp/dunrik_unsent_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$count" "$size" "$work/big.pp" <<'PY'
import random, sys
count, size, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rnd = random.Random(5)
line = b"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do.\r\n"
with open(out, "wb") as f:
    for n in range(count):
        body = (line * (size // len(line) + 1))[: size - 2] + b"\r\n"
        h = [f"EMP: user{n % 97}@example.org", "ABS: hans@punkt.dunrik.test", f"BET: Message {n}",
             f"EDA: 202612{1 + n % 28:02d}{n % 24:02d}0000W+0", f"MID: m{n}.{rnd.randrange(10**9)}@punkt.dunrik.test",
             f"LEN: {len(body)}"]
        f.write(("\r\n".join(h) + "\r\n\r\n").encode() + body)
PY
mb=$(( $(stat -c %s "$work/big.pp") / 1000000 ))

# grep over the buffer once warm, then timed.
grep -c '^MID:' "$work/big.pp" >/dev/null
t0=$(date +%s.%N)
n=$(grep -c '^MID:' "$work/big.pp")
t1=$(date +%s.%N)
grep_s=$(echo "$t1 - $t0" | bc -l)

ours_ms=$(UNSENT_BUFFER="$work/big.pp" "$bench" --benchmark_filter=BM_WithdrawNearTheStartOfALargeBuffer \
  --benchmark_format=csv 2>/dev/null | awk -F, '/BM_Withdraw/ && !/_mean|_median|_stddev/ {print $3; exit}')
ours_s=$(echo "$ours_ms / 1000" | bc -l)
printf 'buffer: %s messages, %s MB\n' "$n" "$mb"
printf 'withdraw: %.3f s   grep -c: %.3f s   ratio ours/grep: %.2f\n' "$ours_s" "$grep_s" "$(echo "$ours_s / $grep_s" | bc -l)"
