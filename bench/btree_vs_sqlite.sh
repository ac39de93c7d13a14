#!/usr/bin/env bash
# Times our B-tree index beside SQLite on the same 200,000 rows: keys
# (i x 7919) mod 200003 for i = 1 to 200,000 with a short text per row.
#  1. insert: rows appended with the index present (each key inserted),
#  2. lookup: 200,000 seeks of those keys,
#  3. rebuild: the index built anew from the full table
#     (ours: .IX1 deleted and the table opened; SQLite: CREATE INDEX).
# Builds a release tree with the benchmarks in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (scripts/setup installs it)" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target dunrik_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/dunrik_bench" --benchmark_filter='BM_Index' --benchmark_format=json >"$work/ours.json"

# SQLite: one transaction for the inserts, as our engine writes without
# syncing each record. ".timer on" reports each statement's real time.
cat >"$work/bench.sql" <<'SQL'
CREATE TABLE t(k INTEGER, name TEXT);
CREATE INDEX ik ON t(k);
.timer on
BEGIN;
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200000)
INSERT INTO t SELECT (i * 7919) % 200003, 'row ' || i FROM c;
COMMIT;
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200000)
SELECT sum((SELECT rowid FROM t WHERE k = (i * 7919) % 200003)) FROM c;
DROP INDEX ik;
CREATE INDEX ik ON t(k);
SQL
sqlite3 "$work/bench.db" <"$work/bench.sql" >"$work/sqlite.out"

python3 - "$work/ours.json" "$work/sqlite.out" <<'PY'
import json, re, sys
ours = {b["name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
times = [float(m) * 1000 for m in re.findall(r"Run Time: real ([0-9.]+)", open(sys.argv[2]).read())]
# Statements timed: BEGIN, INSERT, COMMIT, SELECT, DROP INDEX, CREATE INDEX.
sqlite = {"insert": times[0] + times[1] + times[2], "lookup": times[3], "rebuild": times[5]}
rows = [("insert 200,000", "BM_IndexInsert", "insert"), ("lookup 200,000", "BM_IndexLookup", "lookup"),
        ("rebuild index", "BM_IndexRebuild", "rebuild")]
print(f"{'':16} {'ours ms':>10} {'sqlite ms':>10} {'ratio':>8}")
for label, ob, sq in rows:
    o, s = ours[ob], sqlite[sq]
    print(f"{label:16} {o:10.1f} {s:10.1f} {o / s:8.2f}")
PY
