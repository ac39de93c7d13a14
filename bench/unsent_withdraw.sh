#!/usr/bin/env bash
# Times withdrawing an unsent message near the start of an outgoing buffer
# of COUNT (50,000) messages and about 200 MB beside `grep -c '^MID:'`
# over the same buffer (a single pass that reads it once, as the withdraw
# must read and copy it). The withdraw search reads the headers only, then
# writes the shortened copy and renames it over the buffer (grep does not
# write: it is the floor of the reading). One untimed run of each first,
# then ROUNDS (5) rounds, the order turned every round; prints the medians
# of both, the median of the rounds' own ratios ours / grep, and the date
# and load before the first round and after the last. Builds a release
# tree in build/bench (unless DUNRIK_BENCH_BIN names a benchmark binary).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
count=${COUNT:-50000}
size=${SIZE:-3900}
rounds=${ROUNDS:-5}
bench="${DUNRIK_BENCH_BIN:-$build/bench/dunrik_bench}"
[ -n "${DUNRIK_BENCH_BIN:-}" ] || bench_build dunrik_bench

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

# One line a run, seconds.
ours() {
  UNSENT_BUFFER="$work/big.pp" "$bench" --benchmark_filter=BM_WithdrawNearTheStartOfALargeBuffer \
    --benchmark_format=json 2>/dev/null | python3 -c 'import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
if b.get("error_occurred"):
    sys.exit("ours: " + b.get("error_message", "failed"))
print(b["real_time"] / 1000)'
}
with_grep() { local t; t=$(bench_out="$work/grep.out" bench_secs grep -c '^MID:' "$work/big.pp"); echo "${t%% *}"; }
ours >/dev/null; with_grep >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$rounds" "$work" ours with_grep
bench_stamp end
printf 'buffer: %s messages, %s MB\n' "$(cat "$work/grep.out")" "$mb"
python3 "$root/bench/stats.py" row "withdraw near the start" s ours "$work/ours.t" "grep -c" "$work/with_grep.t"
