#!/usr/bin/env bash
# The file selector's first paint in a directory of 20,000 files (listing,
# sorting, drawing the box up to its first wait for a key) beside
# `ls -f | sort -f` on the same directory, the floor of listing and sorting
# the names without regard to case. Ours is the time per paint inside the
# benchmark program (as the running program opens the box), the pipeline
# a whole process, as a user runs it. One untimed run of each side first,
# then ROUNDS (5) rounds, the order turned every round; prints the medians,
# the median of the rounds' own ratios, and the date and load before the
# first round and after the last.
#   bench/fileselector_vs_ls.sh [FILES]
# Builds a release tree in build/bench; the directory is a temporary one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
files=${1:-20000}
rounds=${ROUNDS:-5}
bench_build dunrik_bench

work=$(mktemp -d)
times=$(mktemp -d)
trap 'rm -rf "$work" "$times"' EXIT
python3 - "$work" "$files" <<'PY'
import os, random, sys
d, n = sys.argv[1], int(sys.argv[2])
random.seed(115)
letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"
for i in range(n):
    name = "".join(random.choice(letters) for _ in range(random.randint(4, 12)))
    ext = random.choice([".txt", ".ZER", ".msg", ".DAT", ".pdf", ""])
    with open(os.path.join(d, f"{name}{i}{ext}"), "w") as f:
        pass
for i in range(20):
    os.mkdir(os.path.join(d, f"dir{i:02d}"))
PY
echo "directory: $(ls -f "$work" | wc -l) entries"

# One line a run, milliseconds.
ours() {
  (cd "$times" && DUNRIK_FSBOX_DIR="$work" "$build/bench/dunrik_bench" --benchmark_filter='BM_FileSelectorFirstPaint' \
    --benchmark_format=json) | python3 -c 'import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
if b.get("error_occurred"):
    sys.exit("ours: " + b.get("error_message", "failed"))
print(b["real_time"])'
}
with_ls() {
  local t
  t=$(cd "$work" && bench_secs sh -c 'ls -f | sort -f')
  awk -v t="${t%% *}" 'BEGIN { print t * 1000 }'
}
ours >/dev/null; with_ls >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$rounds" "$times" ours with_ls
bench_stamp end
python3 "$root/bench/stats.py" row "first paint, $files files" ms ours "$times/ours.t" "ls -f | sort -f" "$times/with_ls.t"
