#!/usr/bin/env bash
# Times listing a zip of 50,000 entries beside `unzip -l`, and the part
# list of a 30 MB multipart body with 200 base64 parts beside Python's
# email package (parsing and walking the parts). Ours is the time per run
# inside the benchmark program (as the running program lists them), the
# peers are whole processes, as a user runs them. One untimed run of each
# side first, then ROUNDS (5) rounds, the order turned every round; prints
# the medians, the medians of the rounds' own ratios, and the date and load
# before the first round and after the last. Builds a release tree with
# the benchmarks in build/bench; the files live in a temp dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
rounds=${ROUNDS:-5}
bench_build dunrik_bench dunrik_res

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
bench_stamp start
python3 - "$work" "$build/bench/dunrik_bench" "$res" "$rounds" "$root/bench" <<'PY'
import json, os, subprocess, sys, time
work, bench, res, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sys.path.insert(0, sys.argv[5])
from stats import alternate, median, paired

def ours():
    env = dict(os.environ, DUNRIK_BENCH_ZIP=f"{work}/big.zip", DUNRIK_BENCH_MIME=f"{work}/body",
               DUNRIK_BENCH_BOUNDARY="BB", DUNRIK_BENCH_RES=res)
    out = subprocess.run([bench, "--benchmark_filter=BM_ArchiveList|BM_PartList", "--benchmark_format=json"],
                         env=env, stdout=subprocess.PIPE, check=True).stdout
    return {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"]}

def timed(args):
    t = time.perf_counter()
    subprocess.run(args, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - t) * 1000

def peers():
    return {"BM_ArchiveList": timed(["unzip", "-l", f"{work}/big.zip"]),
            "BM_PartList": timed([sys.executable, "-c", "import email,sys\n"
                                  "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                                  "print(sum(1 for p in m.walk() if not p.is_multipart()))", f"{work}/msg.eml"])}

o, p = alternate(rounds, ours, peers)  # after one untimed run of each: the page cache
print(f"{'case':<34}{'ours ms':>10}{'peer ms':>10}{'ratio':>8}   (medians of {rounds} rounds)")
for label, k in (("zip, 50,000 entries (unzip -l)", "BM_ArchiveList"), ("30 MB, 200 parts (email pkg)", "BM_PartList")):
    a, b = [x[k] for x in o], [x[k] for x in p]
    print(f"{label:<34}{median(a):>10.1f}{median(b):>10.1f}{paired(a, b):>8.2f}")
PY
bench_stamp end
