#!/usr/bin/env bash
# Times 1,000 runs of `true` through the program runner beside 1,000 plain
# `sh -c true` calls, from the same process (posix_spawn of /bin/sh) and
# from a shell loop. Prints the time per call and the runner's overhead.
# Builds a release tree with the benchmarks in build/bench (at most 3
# compile jobs) and leaves nothing in the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
ninja -C "$build" -j3 dunrik_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && DEBUG="*$work/DEBUGLOG.TXT" "$build/bench/dunrik_bench" \
  --benchmark_filter='BM_(RunnerTrue|ShTrue)' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/out.json")
start=$(date +%s%N)
for _ in $(seq 1000); do sh -c true; done
loop=$(( ($(date +%s%N) - start) / 1000 ))

python3 - "$work/out.json" "$loop" <<'PY'
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        runs[b["run_name"].split("/")[0]] = b
for name in ("BM_RunnerTrue", "BM_ShTrue"):
    b = runs.get(name)
    if b is None or b.get("error_occurred"):
        print(f"{name}: failed"); sys.exit(1)
unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
wall = {k: runs[k]["real_time"] * unit[runs[k]["time_unit"]] for k in runs}
cpu = {k: runs[k]["cpu_time"] * unit[runs[k]["time_unit"]] for k in runs}
loop = int(sys.argv[2]) / 1000.0
print("median of 5 runs of 1,000 calls; wall clock includes the child sh")
print(f"runner:          {wall['BM_RunnerTrue']:8.1f} us wall, {cpu['BM_RunnerTrue']:6.1f} us CPU in the program per call")
print(f"posix_spawn sh:  {wall['BM_ShTrue']:8.1f} us wall, {cpu['BM_ShTrue']:6.1f} us CPU in the program per call")
print(f"shell loop sh:   {loop:8.1f} us wall per call")
print(f"runner overhead: {cpu['BM_RunnerTrue'] - cpu['BM_ShTrue']:8.1f} us CPU per call")
PY
