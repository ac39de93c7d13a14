#!/usr/bin/env bash
# Times 1,000 runs of `true` through the program runner beside 1,000 plain
# `sh -c true` calls, from the same process (posix_spawn of /bin/sh) and
# from a shell loop. One untimed run of each first, then ROUNDS (5) rounds,
# the order of the three turned every round; prints the medians of the
# time per call, the runner's overhead, the medians of the rounds' own
# ratios, and the date and load before the first round and after the last.
# Builds a release tree with the benchmarks in build/bench and leaves
# nothing in the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
rounds=${ROUNDS:-5}
bench_build dunrik_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# One line a run: microseconds per call, wall and (ours, posix_spawn) the
# program's own CPU.
inprocess() {
  DEBUG="*$work/DEBUGLOG.TXT" "$build/bench/dunrik_bench" --benchmark_filter="$1" --benchmark_format=json |
    python3 -c 'import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
if b.get("error_occurred"):
    sys.exit(b["name"] + ": " + b.get("error_message", "failed"))
unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
print(b["real_time"] * unit, b["cpu_time"] * unit)'
}
ours() { inprocess '^BM_RunnerTrue'; }
spawn() { inprocess '^BM_ShTrue'; }
loop() {
  local t0 t1
  t0=$EPOCHREALTIME
  for _ in $(seq 1000); do sh -c true; done
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) * 1000, 0 }'
}
ours >/dev/null; spawn >/dev/null; loop >/dev/null  # untimed
bench_stamp start
bench_rounds "$rounds" "$work" ours spawn loop
bench_stamp end
python3 - "$work" "$root/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from stats import median, column, paired
work = sys.argv[1]
c = lambda n, i: column(f"{work}/{n}.t", i)
print(f"1,000 calls a run, medians of {len(c('ours', 1))} rounds; wall clock includes the child sh")
print(f"runner:          {median(c('ours', 1)):8.1f} us wall, {median(c('ours', 2)):6.1f} us CPU in the program per call")
print(f"posix_spawn sh:  {median(c('spawn', 1)):8.1f} us wall, {median(c('spawn', 2)):6.1f} us CPU in the program per call")
print(f"shell loop sh:   {median(c('loop', 1)):8.1f} us wall per call")
print(f"runner overhead: {median([a - b for a, b in zip(c('ours', 2), c('spawn', 2))]):8.1f} us CPU per call; "
      f"runner / posix_spawn sh {paired(c('ours', 1), c('spawn', 1)):.2f}, runner / shell loop {paired(c('ours', 1), c('loop', 1)):.2f} (wall)")
PY
