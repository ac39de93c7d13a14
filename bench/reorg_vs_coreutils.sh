#!/usr/bin/env bash
# Times the reorganisation of a large base beside the coreutils doing the
# bare file work of each step on the same files:
#  1. the expiry scan (30 % of the messages expire) beside `cat > /dev/null`
#     of the tables it reads (MSGS, BRETTER, USER with their indexes): the
#     floor,
#  2. packing the stores the scan named beside `cp` of the surviving bytes
#     (the packed stores),
#  3. the duplicate killer (every twentieth message a second copy) beside
#     `sort | uniq -d` over the exported keys (board, date, id).
# All files are in the page cache (just written). Ours runs once (the base
# is built by the import first, untimed), the peers best of three.
# DUNRIK_REORG_MSGS (200,000) and DUNRIK_REORG_BODY (5,000 bytes) set the
# size (about 1 GB of stores). Builds a release tree in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target dunrik_bench -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/copy"
DUNRIK_REORG_HOME="$work/home" DUNRIK_REORG_RES="$build/TAMRIX-E.RES" \
  "$build/bench/dunrik_bench" --benchmark_filter='BM_Reorganisation' --benchmark_format=json >"$work/ours.json"

best() {  # best wall time of three runs of "$@" in ms
  local b="" t0 t1 ms
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    "$@"
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    if [ -z "$b" ] || [ "$ms" -lt "$b" ]; then b=$ms; fi
  done
  echo "$b"
}
cd "$work/home"
tables=()
for f in MSGS.DB1 MSGS.IX1 BRETTER.DB1 BRETTER.IX1 USER.DB1 USER.IX1; do [ -f "$f" ] && tables+=("$f"); done
mapfile -t stores <stores.txt
readtables() { cat "${tables[@]}" >/dev/null; }
copystores() { rm -f "$work"/copy/*; cp "${stores[@]}" "$work/copy/"; }
dupkeys() { LC_ALL=C sort keys.txt | uniq -d >/dev/null; }
cat_ms=$(best readtables)
cp_ms=$(best copystores)
sort_ms=$(best dupkeys)
tablebytes=$(cat "${tables[@]}" | wc -c)
storebytes=$(cat "${stores[@]}" | wc -c)

python3 - "$work/ours.json" "$cat_ms" "$cp_ms" "$sort_ms" "$tablebytes" "$storebytes" <<'PY'
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
cat_ms, cp_ms, sort_ms = (max(1, int(x)) for x in sys.argv[2:5])
tablebytes, storebytes = int(sys.argv[5]), int(sys.argv[6])
print(f"{int(b['rows']):,} messages; {int(b['expired']):,} expired; {int(b['dupes']):,} copies flagged; "
      f"tables {tablebytes / 1e6:.0f} MB, packed stores {storebytes / 1e6:.0f} MB")
print(f"{'step':24} {'ours ms':>9} {'peer':28} {'peer ms':>8} {'ratio':>6}")
for step, ours, peer, ms in (("expiry scan", b["scan_ms"], "cat tables > /dev/null", cat_ms),
                             ("packing the stores", b["pack_ms"], "cp of the surviving bytes", cp_ms),
                             ("duplicate killer", b["dupes_ms"], "sort | uniq -d of the keys", sort_ms)):
    print(f"{step:24} {ours:9.0f} {peer:28} {ms:8d} {ours / ms:6.1f}")
PY
