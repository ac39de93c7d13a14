#!/usr/bin/env bash
# The file selector's first paint in a directory of 20,000 files (listing,
# sorting, drawing the box up to its first wait for a key) beside
# `ls -f | sort -f` on the same directory, the floor of listing and sorting
# the names without regard to case.
#   bench/fileselector_vs_ls.sh [FILES]
# Builds a release tree in build/bench; the directory is a temporary one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
files=${1:-20000}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target dunrik_bench -j 3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

cd "$work"
runs=20
start=$(date +%s.%N)
for _ in $(seq $runs); do ls -f | sort -f >/dev/null; done
end=$(date +%s.%N)
python3 -c "import sys; print(f'ls -f | sort -f:  {1000 * (float(sys.argv[2]) - float(sys.argv[1])) / int(sys.argv[3]):7.1f} ms')" \
  "$start" "$end" "$runs"
cd "$root"
DUNRIK_FSBOX_DIR="$work" "$build/bench/dunrik_bench" --benchmark_filter='BM_FileSelectorFirstPaint' \
  --benchmark_format=console --benchmark_counters_tabular=true | grep -E "BM_|Benchmark|---" || true
