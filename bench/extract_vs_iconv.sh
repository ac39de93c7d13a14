#!/usr/bin/env bash
# Times opening a message for display (extract_msg, mode 1: header view and
# body, recoded for the screen) beside iconv recoding the same bytes:
# bodies of 4 KB, 1 MB and 10 MB, code page 437 shown in UTF-8 and UTF-8
# shown in code page 437. Ours is the time per run inside the benchmark
# program (as the running program opens a message), iconv a whole process,
# as a user runs it. One untimed run of each side first, then ROUNDS (5)
# rounds, the order turned every round; prints the medians, the medians of
# the rounds' own ratios, and the date and load before the first round and
# after the last. Builds a release tree with the benchmarks in
# build/bench; the bodies live in a temp dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
rounds=${ROUNDS:-5}
bench_build dunrik_bench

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

bench_stamp start
python3 - "$work" "$build/bench/dunrik_bench" "$rounds" "$root/bench" <<'PY'
import json, os, subprocess, sys, time
work, bench, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from stats import alternate, median, paired
cases = [(kind, b, src, dst, size) for kind, b, src, dst in
         (("cp437", "BM_ExtractCp437ToUtf8", "CP437", "UTF-8"), ("utf8", "BM_ExtractUtf8ToCp437", "UTF-8", "CP437"))
         for size in ("4k", "1m", "10m")]

def ours():
    out = subprocess.run([bench, "--benchmark_filter=BM_Extract", "--benchmark_format=json"], check=True,
                         env=dict(os.environ, DUNRIK_EXTRACT_BODIES=work), stdout=subprocess.PIPE).stdout
    return {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"]}

def iconv():
    res = {}
    for kind, b, src, dst, size in cases:
        t = time.perf_counter()
        with open(f"{work}/iconv.out", "wb") as out:
            subprocess.run(["iconv", "-c", "-f", src, "-t", dst, f"{work}/{kind}-{size}"], stdout=out, check=False)
        res[f"{b}/{size}"] = (time.perf_counter() - t) * 1000
    return res

o, p = alternate(rounds, ours, iconv)  # after one untimed run of each: the page cache
print(f"{'body':<14}{'ours ms':>10}{'iconv ms':>10}{'ratio':>8}   (medians of {rounds} rounds)")
for kind, b, _, _, size in cases:
    k = f"{b}/{size}"
    a, c = [x[k] for x in o], [x[k] for x in p]
    print(f"{kind + '-' + size:<14}{median(a):>10.2f}{median(c):>10.2f}{paired(a, c):>8.2f}")
PY
bench_stamp end
