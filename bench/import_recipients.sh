#!/usr/bin/env bash
# The import of one received mail with many recipients (default 100,000
# private-mail addresses, none of them the user's own: every copy is looked
# at, the mail lands once in the junk board). Its CPU time grows with the
# size of the mail; the run fails when it takes a second of CPU or more
# (LIMIT changes the bound). Builds a release tree with the benchmarks in
# build/bench; the buffer lives in a temp dir. COUNT changes the number.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
count=${COUNT:-100000}
limit=${LIMIT:-1.0}
bench_build dunrik_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/many.zer" "$count" <<'PY'
import sys
out, n = sys.argv[1], int(sys.argv[2])
body = b"one mail, many recipients\r\n"
head = [f"EMP: user{i}@example.org" for i in range(1, n + 1)]
head += ["ABS: sender@example.net", "BET: many", "EDA: 20261209120000W+0", "MID: many@example.net",
         f"LEN: {len(body)}"]
with open(out, "wb") as f:
    f.write(("\r\n".join(head) + "\r\n\r\n").encode() + body)
PY
DUNRIK_IMPORT_BUFFER="$work/many.zer" "$build/bench/dunrik_bench" --benchmark_filter='^BM_ImportIntoEmptyBase/' \
  --benchmark_format=json --benchmark_out="$work/out.json" >/dev/null
python3 - "$work/out.json" "$count" "$limit" <<'PY'
import json, sys
run = json.load(open(sys.argv[1]))["benchmarks"][0]
if run.get("error_occurred"):
    sys.exit(f"import failed: {run.get('error_message')}")
unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
cpu, wall = run["cpu_time"] * unit, run["real_time"] * unit
print(f"{sys.argv[2]} recipients: {cpu:.3f} s CPU, {wall:.3f} s wall")
if cpu >= float(sys.argv[3]):
    sys.exit(f"over {sys.argv[3]} s of CPU")
PY
