#!/usr/bin/env bash
# Times the codecs on 10 MB files beside the tool a user would pick, in one
# run: quoted-printable decoding and encoding beside `qprint -d` / `qprint -e`,
# base64 beside coreutils `base64` / `base64 -d`, UTF-8 to ISO-8859-1 (in one
# block and through the recoding stream) beside `iconv`, and CRC-32 beside
# zlib's crc32 (through Python's zlib module, one call over the bytes in
# memory, as ours), and the line breaker beside `fold -s -w 72`. Every
# other run reads its input file and writes its output file. Ours is the
# time per run inside the benchmark program (as the running program codes a
# file); the peers are timed as whole processes, as a user runs them. One
# untimed run of each side first, then ROUNDS (5) rounds, ours and the
# peers' runs in turn, the order turned every round; the medians of the
# rounds and the medians of the rounds' own ratios, with the date and load
# before the first round and after the last.
#   bench/codecs_vs_peers.sh
# Builds a release tree with the benchmarks in build/bench (DUNRIK_BENCH_BUILD
# overrides); the files live in a temp dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
rounds=${ROUNDS:-5}
bench_build dunrik_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import base64, os, quopri, random, sys
work = sys.argv[1]
size = 10 << 20
line = "Grüße aus München, Straße Nr. %d: Ärger über Öl = 100 %% sicher.\n"
text = "".join(line % i for i in range(size // 60))[:size]
open(f"{work}/text-lf.txt", "wb").write(text.encode("latin-1"))
open(f"{work}/text-crlf.txt", "wb").write(text.replace("\n", "\r\n").encode("latin-1"))
open(f"{work}/qp.txt", "wb").write(quopri.encodestring(text.encode("latin-1")))
open(f"{work}/utf8.txt", "wb").write(text.encode("utf-8"))
open(f"{work}/cp437.txt", "wb").write(text.replace("\n", "\r\n").encode("cp437"))
rnd = random.Random(1).randbytes(size)
open(f"{work}/random.bin", "wb").write(rnd)
open(f"{work}/b64.txt", "wb").write(base64.encodebytes(rnd))
PY
python3 "$root/bench/gen_paragraphs.py" "$work/paragraphs.txt"
bench_stamp start

python3 - "$work" "$build/bench/dunrik_bench" "$rounds" "$root/bench" <<'PY'
import json, os, subprocess, sys, time, zlib
work, bench, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from stats import alternate, median, paired

def ours():
    out = subprocess.run([bench, "--benchmark_filter=BM_Codec", "--benchmark_format=json"], check=True,
                         env=dict(os.environ, DUNRIK_CODEC_DIR=work), stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout
    return {b["run_name"].replace("BM_Codec", ""): b["real_time"] / 1000.0 for b in json.loads(out)["benchmarks"]}

def tool(args, src):
    def run():
        with open(f"{work}/{src}", "rb") as i, open(f"{work}/peer.out", "wb") as o:
            subprocess.run(args, stdin=i, stdout=o, check=True)
    return run

data = open(f"{work}/random.bin", "rb").read()
def crc():
    zlib.crc32(data)

rows = [
    ("quoted-printable decode", "QpDecode", "qprint -d", tool(["qprint", "-d"], "qp.txt")),
    ("quoted-printable encode", "QpEncode", "qprint -e", tool(["qprint", "-e"], "text-lf.txt")),
    ("base64 encode", "Base64Encode", "base64", tool(["base64"], "random.bin")),
    ("base64 decode", "Base64Decode", "base64 -d", tool(["base64", "-d"], "b64.txt")),
    ("UTF-8 -> ISO-8859-1, one block", "RecodeBlock", "iconv", tool(["iconv", "-f", "UTF-8", "-t", "ISO-8859-1"], "utf8.txt")),
    ("UTF-8 -> ISO-8859-1, stream", "RecodeStream", "iconv", tool(["iconv", "-f", "UTF-8", "-t", "ISO-8859-1"], "utf8.txt")),
    ("CP437 -> UTF-8, stream", "RecodeCp437Stream", "iconv", tool(["iconv", "-f", "CP437", "-t", "UTF-8"], "cp437.txt")),
    ("CRC-32", "Crc32", "zlib crc32", crc),
    ("line breaker, 72 cells", "LineBreak", "fold -s", tool(["fold", "-s", "-w", "72"], "paragraphs.txt")),
]

def peers():
    res = {}
    for _, key, _, fn in rows:
        t = time.perf_counter()
        fn()
        res[key] = time.perf_counter() - t
    return res

o, p = alternate(rounds, ours, peers)  # after one untimed run of each: the page cache
print(f"{'work (10 MB)':32} {'ours s':>9} {'peer':>12} {'peer s':>9} {'ratio':>7}   (medians of {rounds} rounds)")
for label, key, peer, _ in rows:
    a, b = [x[key] for x in o], [x[key] for x in p]
    print(f"{label:32} {median(a):9.4f} {peer:>12} {median(b):9.4f} {paired(a, b):7.2f}")
PY
bench_stamp end
