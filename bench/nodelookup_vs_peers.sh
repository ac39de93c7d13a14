#!/usr/bin/env bash
# Times our node lookups and difference tool beside the peers on the same
# generated files: a nodelist of about 3.5 MB (NODES node lines, default
# 57,000) and a difference file changing about 5 % of its node lines
# (tests/nodelist/nodediff_gen.py); LOOKUPS random addresses (default
# 100,000, 70 % listed).
#  - lookups with the index kept open, opened per call, and an in-memory
#    hash map of the list's lines (the floor), beside crashgetnode run once
#    per address in a loop (CRASH of them, default all);
#  - the difference applied by us beside ifcico's nlpatch.
# Ours is the time inside the benchmark program (as the running program
# looks up and applies), the peers whole processes. One untimed run of each
# side first, then ROUNDS (3) rounds, the order turned every round; prints
# the medians, the medians of the rounds' own ratios, and the date and load
# before the first round and after the last.
#   bench/nodelookup_vs_peers.sh [NODES LOOKUPS CRASH]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
nodes=${1:-57000} lookups=${2:-100000}
crashn=${3:-$lookups}
rounds=${ROUNDS:-3}
command -v crashgetnode >/dev/null || { echo "crashgetnode is missing (apt-get install crashmail)" >&2; exit 1; }
nlpatch=/usr/lib/ifmail/nlpatch
[ -x "$nlpatch" ] || { echo "nlpatch is missing (apt-get install ifcico)" >&2; exit 1; }
bench_build dunrik_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/tests/nodelist/nodediff_gen.py" "$work" "$nodes" 0.05
python3 - "$work" "$lookups" <<'PY'
import random, sys
work, n = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
listed, zone, net = [], 0, 0
for l in open(f'{work}/NODELIST.045', encoding='cp437'):
    l = l.rstrip('\r\n')
    if not l or l[0] in ';\x1a':
        continue
    kw, nr = l.split(',')[0], int(l.split(',')[1])
    if kw == 'Zone':
        zone = net = nr
    elif kw in ('Region', 'Host'):
        net = nr
    else:
        listed.append(f'{zone}:{net}/{nr}')
with open(f'{work}/addrs.txt', 'w') as f:
    for _ in range(n):
        if rng.random() < 0.7:
            f.write(rng.choice(listed) + '\n')
        else:
            f.write(f'{rng.randint(1, 4)}:{rng.randint(1, 9999)}/{rng.randint(41, 999)}\n')
PY
echo "list: $(stat -c %s "$work/NODELIST.045") bytes, diff: $(stat -c %s "$work/NODEDIFF.052") bytes, $lookups lookups"

# One line a run, milliseconds: ours "kept-open opened-per-call hash-map
# saprel", crashgetnode (scaled to LOOKUPS), nlpatch.
ours() {
  DUNRIK_NL_DIR="$work" "$build/bench/dunrik_bench" --benchmark_filter='BM_Lookup|BM_Saprel' \
    --benchmark_format=json 2>/dev/null | python3 -c 'import json, sys
b = {x["name"]: x for x in json.load(sys.stdin)["benchmarks"]}
for x in b.values():
    if x.get("error_occurred"):
        sys.exit(x["name"] + ": " + x.get("error_message", "failed"))
ms = lambda k: b[k]["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b[k]["time_unit"]]
print(ms("BM_LookupKeptOpen"), ms("BM_LookupOpenedPerCall"), ms("BM_LookupHashMap"), ms("BM_SaprelApply"))'
}
# crashgetnode: one process per address, over its own index of the list.
mkdir "$work/crash"
cp "$work/NODELIST.045" "$work/crash/"
printf 'NODELIST.045 2\n' >"$work/crash/cmnodelist.prefs"
(cd "$work/crash" && crashlist . >/dev/null)
crashgetnode() {
  local t0 t1
  t0=$EPOCHREALTIME
  head -n "$crashn" "$work/addrs.txt" | while read -r a; do command crashgetnode "$a" "$work/crash" >/dev/null 2>&1 || true; done
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" -v n="$lookups" -v m="$crashn" 'BEGIN { print (b - a) * 1000 * n / m }'
}
# nlpatch on the same list and difference file.
mkdir -p "$work/if/out" "$work/if/in"
printf '%s\n' "logfile $work/if/log" "debugfile $work/if/debug" "address 2:100/999" "nodelist $work/if/nodelist" \
  "outbound $work/if/out" "inbound $work/if/in" >"$work/if/config"
nlpatch() {
  local t
  cp "$work/NODELIST.045" "$work/if/nodelist.045"
  cp "$work/NODEDIFF.052" "$work/if/nodediff.052"
  rm -f "$work/if/nodelist.052"
  t=$(cd "$work/if" && bench_secs "$nlpatch" -I config nodelist.045 nodediff.052)
  awk -v t="${t%% *}" 'BEGIN { print t * 1000 }'
}
ours >/dev/null; crashgetnode >/dev/null; nlpatch >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$rounds" "$work" ours crashgetnode nlpatch
bench_stamp end

python3 - "$work" "$lookups" "$crashn" "$root/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
from stats import median, column, paired
work, lookups, crashn = sys.argv[1], sys.argv[2], sys.argv[3]
o = lambda c: column(f"{work}/ours.t", c)
crash, nl = column(f"{work}/crashgetnode.t"), column(f"{work}/nlpatch.t")
keep, per, floor, apply = o(1), o(2), o(3), o(4)
print(f"medians of {len(keep)} rounds, {lookups} lookups (crashgetnode measured over {crashn}):")
print(f"kept open {median(keep):.1f} ms, opened per call {median(per):.1f} ms, hash map {median(floor):.1f} ms, "
      f"crashgetnode {median(crash):.0f} ms")
print(f"kept open / hash map: {paired(keep, floor):.1f}; opened per call / kept open: {paired(per, keep):.2f}; "
      f"kept open / crashgetnode loop: {paired(keep, crash):.4f}")
print(f"Saprel {median(apply):.1f} ms, nlpatch {median(nl):.1f} ms, Saprel / nlpatch: {paired(apply, nl):.2f}")
PY
