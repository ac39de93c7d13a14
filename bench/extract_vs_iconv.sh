#!/usr/bin/env bash
# Times opening a message for display (extract_msg, mode 1: header view and
# body, recoded for the screen) beside iconv recoding the same bytes:
# bodies of 4 KB, 1 MB and 10 MB, code page 437 shown in UTF-8 and UTF-8
# shown in code page 437. Builds a release tree with the benchmarks in
# build/bench; the bodies live in a temp dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target dunrik_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
line = "Grüße aus München, ── ok – Ärger über Öl?\r\n"
for name, size in (("4k", 4096), ("1m", 1 << 20), ("10m", 10 << 20)):
    text = (line * (size // len(line) + 1))
    open(f"{work}/utf8-{name}", "wb").write(text.encode("utf-8")[:size].decode("utf-8", "ignore").encode("utf-8"))
    open(f"{work}/cp437-{name}", "wb").write(text.replace("–", "-").encode("cp437")[:size])
PY

DUNRIK_EXTRACT_BODIES="$work" "$build/bench/dunrik_bench" --benchmark_filter='BM_Extract' \
  --benchmark_format=json >"$work/ours.json"

python3 - "$work" <<'PY'
import json, subprocess, sys, time
work = sys.argv[1]
ours = {b["name"]: b["real_time"] for b in json.load(open(f"{work}/ours.json"))["benchmarks"]}

def iconv(src, dst, name):
    best = None
    for _ in range(5):
        t = time.perf_counter()
        with open(f"{work}/iconv.out", "wb") as out:
            subprocess.run(["iconv", "-c", "-f", src, "-t", dst, name], stdout=out, check=False)
        t = time.perf_counter() - t
        best = t if best is None else min(best, t)
    return best * 1000

print(f"{'body':<14}{'ours ms':>10}{'iconv ms':>10}{'ratio':>8}")
for kind, bench, src, dst in (("cp437", "BM_ExtractCp437ToUtf8", "CP437", "UTF-8"),
                              ("utf8", "BM_ExtractUtf8ToCp437", "UTF-8", "CP437")):
    for size in ("4k", "1m", "10m"):
        t_ours = ours[f"{bench}/{size}"]
        t_iconv = iconv(src, dst, f"{work}/{kind}-{size}")
        print(f"{kind + '-' + size:<14}{t_ours:>10.2f}{t_iconv:>10.2f}{t_ours / t_iconv:>8.2f}")
PY
