#!/usr/bin/env bash
# Times writing a message part in its sending form beside the programs a
# user would pipe the same bytes through: a 100 MB binary attachment as
# base64 (beside `base64`) and a 50 MB code page 437 text sent as UTF-8
# (beside `iconv`). Ours analyses the file first, as adding a part does,
# and then writes it; both go file to file. Prints the best of three runs
# of the peers, the mean of three of ours, and the peak memory (max RSS)
# of each process: ours must stay flat, not grow with the file. Builds a
# release tree in build/bench (DUNRIK_BENCH_JOBS compile jobs, 3 by
# default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target dunrik_bench -j "${DUNRIK_BENCH_JOBS:-3}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((100 << 20)) /dev/urandom >"$work/binary"
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
line = "Gr\x81\xe1e aus M\x81nchen \xc9\xcd\xcd\xbb \xb3 Zeile mit Rahmen und \x84rger \x94l\r\n".encode("latin-1")
size = 50 << 20
open(f"{work}/cp437text", "wb").write((line * (size // len(line) + 1))[:size])
PY

python3 - "$work" "$build/bench/dunrik_bench" <<'PY'
import json, os, subprocess, sys, time
work, bench = sys.argv[1], sys.argv[2]

def run(cmd, out=None, env=None):
    """Wall time and max RSS (KiB, measured by GNU time, which is small
    itself: a child forked from Python would count Python's pages)."""
    t = time.perf_counter()
    with open(out, "wb") if out else open(os.devnull, "wb") as o:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", f"{work}/rss"] + cmd, stdout=o, env=env, check=True)
    t = time.perf_counter() - t
    return t, int(open(f"{work}/rss").read().split()[-1])

def ours(name):
    env = dict(os.environ, DUNRIK_SENDBODY_DIR=work)
    _, rss = run([bench, f"--benchmark_filter=^{name}/", "--benchmark_format=json",
                  f"--benchmark_out={work}/ours.json"], env=env)
    b = json.load(open(f"{work}/ours.json"))["benchmarks"][0]
    return b["real_time"] / 1000.0, rss

def writeonly(name):
    return ours(name)[0]

def best(cmd, out):
    times, rss = [], 0
    for _ in range(3):
        t, r = run(cmd, out)
        times.append(t)
        rss = max(rss, r)
    return min(times), rss

rows = []
t, rss = ours("BM_SendBinaryBase64")
w = writeonly("BM_WriteBinaryBase64")
p, prss = best(["base64", f"{work}/binary"], f"{work}/peer.out")
rows.append(("100 MB binary, base64", t, w, p, rss, prss))
t, rss = ours("BM_SendCp437TextUtf8")
w = writeonly("BM_WriteCp437TextUtf8")
p, prss = best(["iconv", "-f", "CP437", "-t", "UTF-8", f"{work}/cp437text"], f"{work}/peer.out")
rows.append(("50 MB CP437 -> UTF-8", t, w, p, rss, prss))

print("ours: analysis and writing; write: the writing alone; RSS in MB")
print(f"{'case':<24}{'ours s':>8}{'write s':>9}{'peer s':>8}{'ratio':>7}{'write ratio':>12}{'ours RSS':>10}{'peer RSS':>10}")
for name, t, w, p, rss, prss in rows:
    print(f"{name:<24}{t:>8.2f}{w:>9.2f}{p:>8.2f}{t / p:>7.2f}{w / p:>12.2f}{rss / 1024:>10.1f}{prss / 1024:>10.1f}")
PY
