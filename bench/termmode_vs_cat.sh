#!/usr/bin/env bash
# Times terminal mode beside cat on the same input: 1 MiB of ANSI text
# written into a pty. Terminal mode reads the slave side and draws every
# byte into the screen cells (the final screen is checked against the text
# drawn directly, so a lost byte fails the run); cat copies the slave side
# into a pipe. Builds a release tree with the benchmarks in build/bench
# (at most 3 compile jobs) and leaves nothing in the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
ninja -C "$build" -j3 dunrik_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The debug log of the run goes to the temp dir, not the source tree.
(cd "$work" && DEBUG="*$work/DEBUGLOG.TXT" "$build/bench/dunrik_bench" \
  --benchmark_filter='BM_(TermMode|Cat)ThroughPty' --benchmark_format=json >"$work/out.json")

python3 - "$work/out.json" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
for name in ("BM_TermModeThroughPty", "BM_CatThroughPty"):
    b = runs.get(name)
    if b is None or b.get("error_occurred"):
        print(f"{name}: failed ({b.get('error_message') if b else 'missing'})")
        sys.exit(1)
ours = runs["BM_TermModeThroughPty"]["real_time"]
cat = runs["BM_CatThroughPty"]["real_time"]
mib = 1.0
print(f"1 MiB of ANSI text through a pty")
print(f"  terminal mode (into screen cells): {ours:8.1f} ms  {mib / ours * 1000:7.1f} MiB/s")
print(f"  cat (into a pipe):                 {cat:8.1f} ms  {mib / cat * 1000:7.1f} MiB/s")
print(f"  terminal mode / cat:               {ours / cat:8.2f}")
PY
