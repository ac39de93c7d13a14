#!/usr/bin/env bash
# Times writing a message part in its sending form beside the programs a
# user would pipe the same bytes through: a 100 MB binary attachment as
# base64 (beside `base64`) and a 50 MB code page 437 text sent as UTF-8
# (beside `iconv`). Ours analyses the file first, as adding a part does,
# and then writes it; both go file to file. One untimed run of each side
# first, then ROUNDS (3) rounds, the order turned every round; prints the
# medians, the medians of the rounds' own ratios, and the peak memory (max
# RSS) of each process: ours must stay flat, not grow with the file. The
# date and load are printed before the first round and after the last.
# Builds a release tree in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
rounds=${ROUNDS:-3}
bench_build dunrik_bench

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

bench_stamp start
python3 - "$work" "$build/bench/dunrik_bench" "$rounds" "$root/bench" <<'PY'
import json, os, subprocess, sys, time
work, bench, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from stats import alternate, median, paired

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

cases = [("100 MB binary, base64", "BinaryBase64", ["base64", f"{work}/binary"]),
         ("50 MB CP437 -> UTF-8", "Cp437TextUtf8", ["iconv", "-f", "CP437", "-t", "UTF-8", f"{work}/cp437text"])]
def ourside():
    return {k: ours(f"BM_Send{k}") + (ours(f"BM_Write{k}")[0],) for _, k, _ in cases}
def peerside():
    return {k: run(cmd, f"{work}/peer.out") for _, k, cmd in cases}

o, p = alternate(rounds, ourside, peerside)  # after one untimed run of each: the page cache

print(f"ours: analysis and writing; write: the writing alone; RSS in MB; medians of {rounds} rounds")
print(f"{'case':<24}{'ours s':>8}{'write s':>9}{'peer s':>8}{'ratio':>7}{'write ratio':>12}{'ours RSS':>10}{'peer RSS':>10}")
for name, k, _ in cases:
    t, rss, w = [x[k][0] for x in o], [x[k][1] for x in o], [x[k][2] for x in o]
    pt, prss = [x[k][0] for x in p], [x[k][1] for x in p]
    print(f"{name:<24}{median(t):>8.2f}{median(w):>9.2f}{median(pt):>8.2f}{paired(t, pt):>7.2f}{paired(w, pt):>12.2f}"
          f"{max(rss) / 1024:>10.1f}{max(prss) / 1024:>10.1f}")
PY
bench_stamp end
