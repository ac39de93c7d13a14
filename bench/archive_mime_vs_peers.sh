#!/usr/bin/env bash
# Times listing a zip of 50,000 entries beside `unzip -l`, and the part
# list of a 30 MB multipart body with 200 base64 parts beside Python's
# email package (parsing and walking the parts). Builds a release tree
# with the benchmarks in build/bench; the files live in a temp dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target dunrik_bench >/dev/null
cmake --build "$build" -j3 --target dunrik_res >/dev/null  # the resource files

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import base64, os, sys, zipfile
work = sys.argv[1]
with zipfile.ZipFile(f"{work}/big.zip", "w", zipfile.ZIP_STORED) as z:
    for i in range(50000):
        z.writestr(f"dir{i % 100}/file{i}.txt", f"entry {i}\n")
chunk = base64.encodebytes(os.urandom(110 * 1024)).replace(b"\n", b"\r\n")
with open(f"{work}/body", "wb") as b, open(f"{work}/msg.eml", "wb") as m:
    m.write(b"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"BB\"\r\n\r\n")
    body = b"This is a multi-part message in MIME format.\r\n"
    for i in range(200):
        body += (b"--BB\r\nContent-Type: application/octet-stream; name=\"p%d.bin\"\r\n"
                 b"Content-Transfer-Encoding: base64\r\n\r\n" % i) + chunk
    body += b"--BB--\r\n"
    b.write(body)
    m.write(body)
PY

res=$(find "$build" -name 'TAMRIX-E.RES' | head -1)
DUNRIK_BENCH_ZIP="$work/big.zip" DUNRIK_BENCH_MIME="$work/body" DUNRIK_BENCH_BOUNDARY=BB DUNRIK_BENCH_RES="$res" \
  "$build/bench/dunrik_bench" --benchmark_filter='BM_ArchiveList|BM_PartList' --benchmark_format=json >"$work/ours.json"

python3 - "$work" <<'PY'
import json, subprocess, sys, time
work = sys.argv[1]
ours = {b["name"]: b["real_time"] for b in json.load(open(f"{work}/ours.json"))["benchmarks"]}

def best(f, n=5):
    r = None
    for _ in range(n):
        t = time.perf_counter(); f(); t = time.perf_counter() - t
        r = t if r is None else min(r, t)
    return r * 1000

unzip = best(lambda: subprocess.run(["unzip", "-l", f"{work}/big.zip"], stdout=subprocess.DEVNULL, check=True))
def py():
    subprocess.run([sys.executable, "-c", "import email,sys\n"
                    "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                    "print(sum(1 for p in m.walk() if not p.is_multipart()))", f"{work}/msg.eml"],
                   stdout=subprocess.DEVNULL, check=True)
python = best(py, 3)
print(f"{'case':<34}{'ours ms':>10}{'peer ms':>10}{'ratio':>8}")
print(f"{'zip, 50,000 entries (unzip -l)':<34}{ours['BM_ArchiveList']:>10.1f}{unzip:>10.1f}{ours['BM_ArchiveList'] / unzip:>8.2f}")
print(f"{'30 MB, 200 parts (email pkg)':<34}{ours['BM_PartList']:>10.1f}{python:>10.1f}{ours['BM_PartList'] / python:>8.2f}")
PY
