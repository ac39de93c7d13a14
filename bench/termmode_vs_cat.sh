#!/usr/bin/env bash
# Times terminal mode beside cat on the same input: 1 MiB of ANSI text
# written into a pty. Terminal mode reads the slave side and draws every
# byte into the screen cells (the final screen is checked against the text
# drawn directly, so a lost byte fails the run); cat copies the slave side
# into a pipe. A run of either is the mean of five passes in one process;
# one untimed run of each first, then ROUNDS (5) rounds, the order turned
# every round; prints the medians, the median of the rounds' own ratios,
# and the date and load before the first round and after the last. Builds a
# release tree with the benchmarks in build/bench and leaves nothing in
# the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
rounds=${ROUNDS:-5}
bench_build dunrik_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One line a run, milliseconds. The debug log goes to the temp dir, not
# the source tree.
run() {
  (cd "$work" && DEBUG="*$work/DEBUGLOG.TXT" "$build/bench/dunrik_bench" --benchmark_filter="^$1" \
    --benchmark_format=json) | python3 -c 'import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
if b.get("error_occurred"):
    sys.exit(b["name"] + ": " + b.get("error_message", "failed"))
print(b["real_time"])'
}
ours() { run BM_TermModeThroughPty; }
with_cat() { run BM_CatThroughPty; }
ours >/dev/null; with_cat >/dev/null  # untimed
bench_stamp start
bench_rounds "$rounds" "$work" ours with_cat
bench_stamp end
echo "1 MiB of ANSI text through a pty: terminal mode (into screen cells), cat (into a pipe)"
python3 "$root/bench/stats.py" row "1 MiB" ms "terminal mode" "$work/ours.t" cat "$work/with_cat.t"
