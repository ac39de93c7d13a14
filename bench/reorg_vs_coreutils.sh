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
# All files are in the page cache (just written). Ours builds the base by
# the import first, untimed, in every run; the peers work on the files the
# run of ours before them left. One untimed run of each side first, then
# ROUNDS (3) rounds, the order turned every round; prints the medians, the
# medians of the rounds' own ratios, and the date and load before the first
# round and after the last.
# DUNRIK_REORG_MSGS (200,000) and DUNRIK_REORG_BODY (5,000 bytes) set the
# size (about 1 GB of stores). Builds a release tree in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
rounds=${ROUNDS:-3}
bench_build dunrik_bench dunrik_res

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/copy"
# One line a run, milliseconds: ours "scan pack dupes", the coreutils
# "cat cp sort" of the same steps.
ours() {
  rm -rf "$work/home" && mkdir "$work/home"  # every run builds its base anew
  DUNRIK_REORG_HOME="$work/home" DUNRIK_REORG_RES="$build/TAMRIX-E.RES" \
    "$build/bench/dunrik_bench" --benchmark_filter='BM_Reorganisation' --benchmark_format=json >"$work/ours.json"
  python3 -c 'import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
if b.get("error_occurred"):
    sys.exit("ours: " + b.get("error_message", "failed"))
print(b["scan_ms"], b["pack_ms"], b["dupes_ms"])' "$work/ours.json"
}
ms() { local t; t=$(bench_secs "$@"); awk -v t="${t%% *}" 'BEGIN { print t * 1000 }'; }
files() {  # the tables the scan reads and the packed stores, of the last run of ours
  tables=()
  for f in MSGS.DB1 MSGS.IX1 BRETTER.DB1 BRETTER.IX1 USER.DB1 USER.IX1; do [ -f "$f" ] && tables+=("$f"); done
  mapfile -t stores <stores.txt
}
coreutils() {
  local a b c
  cd "$work/home"
  files
  a=$(ms cat "${tables[@]}")
  rm -f "$work"/copy/*
  b=$(ms cp "${stores[@]}" "$work/copy/")
  c=$(ms sh -c 'LC_ALL=C sort keys.txt | uniq -d')
  cd "$work"
  echo "$a $b $c"
}
ours >/dev/null; coreutils >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$rounds" "$work" ours coreutils
bench_stamp end
cd "$work/home"
files
tablebytes=$(cat "${tables[@]}" | wc -c)
storebytes=$(cat "${stores[@]}" | wc -c)

python3 - "$work" "$tablebytes" "$storebytes" "$root/bench" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[4])
from stats import median, column, paired
work, tablebytes, storebytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
b = json.load(open(f"{work}/ours.json"))["benchmarks"][0]
o = lambda c: column(f"{work}/ours.t", c)
p = lambda c: [max(x, 1.0) for x in column(f"{work}/coreutils.t", c)]
print(f"{int(b['rows']):,} messages; {int(b['expired']):,} expired; {int(b['dupes']):,} copies flagged; "
      f"tables {tablebytes / 1e6:.0f} MB, packed stores {storebytes / 1e6:.0f} MB; medians of {len(o(1))} rounds")
print(f"{'step':24} {'ours ms':>9} {'peer':28} {'peer ms':>8} {'ratio':>6}")
for c, step, peer in ((1, "expiry scan", "cat tables > /dev/null"), (2, "packing the stores", "cp of the surviving bytes"),
                      (3, "duplicate killer", "sort | uniq -d of the keys")):
    print(f"{step:24} {median(o(c)):9.0f} {peer:28} {median(p(c)):8.0f} {paired(o(c), p(c)):6.1f}")
PY
