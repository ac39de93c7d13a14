#!/usr/bin/env bash
# Times our B-tree index beside SQLite on the same 200,000 rows: keys
# (i x 7919) mod 200003 for i = 1 to 200,000 with a short text per row,
# one index on the key.
#  1. insert: rows appended with the index present (each key inserted),
#  2. lookup: 200,000 seeks of those keys, in random order (the same
#     shuffled order on both sides, bench/lookup_order.h) and, named as
#     such, in the order they were inserted,
#  3. rebuild: the index built anew from the full table
#     (ours: .IX1 deleted and the table opened; SQLite: CREATE INDEX),
#  4. delete: every row sought by its key and deleted.
# SQLite runs through its C API with prepared statements, one call per
# row, in two modes: (a) each step's 200,000 calls in one transaction
# (lookups in one read transaction), (b) autocommit with WAL and
# synchronous=OFF, one transaction per call (as safe against a killed
# process as our engine, whose every insert and delete reaches the page
# cache at once). Wall and CPU time are both shown (on a loaded machine the CPU
# time is the steadier figure), and our system calls per row. Builds a
# release tree with the benchmarks in build/bench (DUNRIK_BENCH_BUILD
# elsewhere). DUNRIK_BENCH_ROUNDS sets the number of rounds (7),
# DUNRIK_BENCH_CACHE the node cache slots of ours (DUNRIK_BENCH_BIN names a
# benchmark program built already: nothing is built then). One untimed run
# of each side first; in each round ours and both SQLite modes run one after
# the other, the order turned every round, so that all meet the same load.
# Each figure is the median over the rounds, and the ratio the median of the
# rounds' own ratios; the date and load are printed before the first round
# and after the last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
[ -f /usr/include/sqlite3.h ] || { echo "libsqlite3-dev is missing (scripts/setup bench installs it)" >&2; exit 1; }
bench="${DUNRIK_BENCH_BIN:-$build/bench/dunrik_bench}"
[ -n "${DUNRIK_BENCH_BIN:-}" ] || bench_build dunrik_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++20 -I"$root/bench" -o "$work/sqlite_bench" "$root/bench/btree_vs_sqlite.cpp" -lsqlite3

cd "$work"
rounds="${DUNRIK_BENCH_ROUNDS:-7}"
# The sides write each round's results into files of their own.
ours() { "$bench" --benchmark_filter='BM_Index' --benchmark_format=json >"ours.$bench_round.json"; }
sqlite_tx() { rm -f tx.db*; "$work/sqlite_bench" tx tx.db >"tx.$bench_round.out"; }
sqlite_wal() { rm -f wal.db*; "$work/sqlite_bench" wal wal.db >"wal.$bench_round.out"; }
bench_round=0
ours; sqlite_tx; sqlite_wal  # untimed: the page cache, the files' first blocks
bench_stamp start
bench_rounds "$rounds" "$work" ours sqlite_tx sqlite_wal
bench_stamp end

python3 - "$work" "$rounds" <<'PY'
import json, sys
work, rounds = sys.argv[1], int(sys.argv[2])
def ours(f):
    return {b["name"].split("/")[0]: (b["real_time"], b["cpu_time"]) for b in json.load(open(f))["benchmarks"]}
def calls(f):
    return {b["name"].split("/")[0]: (b.get("writes_per_row", 0), b.get("reads_per_row", 0))
            for b in json.load(open(f))["benchmarks"]}
def sqlite(f):
    return {l.split()[0]: (float(l.split()[1]), float(l.split()[2])) for l in open(f) if l.strip()}
def median(v):
    v = sorted(v)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2
o = [ours(f"{work}/ours.{r}.json") for r in range(1, rounds + 1)]
tx = [sqlite(f"{work}/tx.{r}.out") for r in range(1, rounds + 1)]
wal = [sqlite(f"{work}/wal.{r}.out") for r in range(1, rounds + 1)]
rows = [("insert 200,000", "BM_IndexInsert", "insert"), ("lookup random", "BM_IndexLookupRandom", "lookuprandom"),
        ("lookup in order", "BM_IndexLookup", "lookup"),
        ("delete 200,000", "BM_IndexDelete", "delete"), ("rebuild index", "BM_IndexRebuild", "rebuild")]
for k, kind in ((0, "wall"), (1, "CPU")):
    print(f"median of {rounds} interleaved rounds, 200,000 rows, {kind} time, node cache of the application (8,000 slots)")
    print(f"{'':16} {'ours ms':>9} {'(a) tx ms':>10} {'ratio':>6} {'(b) wal ms':>11} {'ratio':>6}")
    for label, ob, sq in rows:
        x = median([r[ob][k] for r in o])
        a = median([r[sq][k] for r in tx])
        b = median([r[sq][k] for r in wal])
        ra = median([o[i][ob][k] / tx[i][sq][k] for i in range(rounds)])
        rb = median([o[i][ob][k] / wal[i][sq][k] for i in range(rounds)])
        print(f"{label:16} {x:9.1f} {a:10.1f} {ra:6.2f} {b:11.1f} {rb:6.2f}")
c = calls(f"{work}/ours.1.json")
print("ours, system calls per row: " + ", ".join(
    f"{label.split()[0]} {c[ob][0]:.2f} writes {c[ob][1]:.2f} reads" for label, ob, _ in rows))
PY
