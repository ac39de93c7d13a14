#!/usr/bin/env bash
# Times `dunrik Torvik -uz` on one rnews batch of generated articles (default
# 100,000 articles of about 3 KB, some 300 MB) beside `cat` of the same bytes
# into a file (the floor) and beside Python's email parser reading the same
# articles (split by their byte counts, each parsed and its body decoded).
#   bench/torvik_uz_bench.sh [ARTICLES [BODYLINES]]
# Builds a release tree in build/bench; the batch lives in a temp dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
articles=${1:-100000}
bodylines=${2:-55}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${DUNRIK_BENCH_TYPE:-Release} >/dev/null
cmake --build "$build" --target dunrik -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/tests/data/torvik_uz/mkinput.py" articles "$articles" "$work/batch" "$bodylines"

python3 - "$build/dunrik" "$work" <<'PY'
import email, email.policy, os, subprocess, sys, time
dunrik, work = sys.argv[1], sys.argv[2]
batch = os.path.join(work, "batch")
size = os.path.getsize(batch)

def timed(fn):
    best = None
    for _ in range(2):
        t = time.perf_counter()
        fn()
        t = time.perf_counter() - t
        best = t if best is None else min(best, t)
    return best

def ours():
    out = subprocess.run([dunrik, "Torvik", "-uz", batch, os.path.join(work, "out.zc")],
                         cwd=work, stdout=subprocess.PIPE, check=True).stdout
    assert b"News :" in out, out[-300:]

def cat():
    with open(os.path.join(work, "cat.out"), "wb") as f:
        subprocess.run(["cat", batch], stdout=f, check=True)

def python_email():
    data = open(batch, "rb").read()
    pos = n = 0
    while pos < len(data):
        nl = data.index(b"\n", pos)
        k = int(data[pos + 9:nl])
        m = email.message_from_bytes(data[nl + 1:nl + 1 + k], policy=email.policy.compat32)
        m.get_payload(decode=True)
        pos = nl + 1 + k
        n += 1
    return n

t_ours, t_cat, t_py = timed(ours), timed(cat), timed(python_email)
mb = size / 1e6
print(f"batch: {mb:.1f} MB")
print(f"dunrik Torvik -uz : {t_ours:8.3f} s  {mb / t_ours:8.1f} MB/s")
print(f"cat               : {t_cat:8.3f} s  {mb / t_cat:8.1f} MB/s")
print(f"python email      : {t_py:8.3f} s  {mb / t_py:8.1f} MB/s")
print(f"ratio ours/cat    : {t_ours / t_cat:8.1f}")
print(f"ratio ours/python : {t_ours / t_py:8.2f}")
PY
