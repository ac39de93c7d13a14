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
#   bench/nodelookup_vs_peers.sh [NODES LOOKUPS CRASH]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="$root/build/bench"
nodes=${1:-57000} lookups=${2:-100000}
crashn=${3:-$lookups}
command -v crashgetnode >/dev/null || { echo "crashgetnode is missing (apt-get install crashmail)" >&2; exit 1; }
nlpatch=/usr/lib/ifmail/nlpatch
[ -x "$nlpatch" ] || { echo "nlpatch is missing (apt-get install ifcico)" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target dunrik_bench -j 3 >/dev/null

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

DUNRIK_NL_DIR="$work" "$build/bench/dunrik_bench" --benchmark_filter='BM_Lookup|BM_Saprel' \
  --benchmark_format=csv 2>/dev/null | tee "$work/ours.csv" | grep '^"BM' | cut -d, -f1,3,4

# crashgetnode: one process per address, over its own index of the list.
mkdir "$work/crash"
cp "$work/NODELIST.045" "$work/crash/"
printf 'NODELIST.045 2\n' >"$work/crash/cmnodelist.prefs"
(cd "$work/crash" && crashlist . >/dev/null)
start=$(date +%s.%N)
head -n "$crashn" "$work/addrs.txt" | while read -r a; do crashgetnode "$a" "$work/crash" >/dev/null 2>&1 || true; done
end=$(date +%s.%N)
crashms=$(echo "($end - $start) * 1000 * $lookups / $crashn" | bc -l)
printf 'crashgetnode loop: %.0f ms for %s lookups (measured %s)\n' "$crashms" "$lookups" "$crashn"

# nlpatch on the same list and difference file.
mkdir -p "$work/if/out" "$work/if/in"
printf '%s\n' "logfile $work/if/log" "debugfile $work/if/debug" "address 2:100/999" "nodelist $work/if/nodelist" \
  "outbound $work/if/out" "inbound $work/if/in" >"$work/if/config"
best=
for i in 1 2 3; do
  cp "$work/NODELIST.045" "$work/if/nodelist.045"
  cp "$work/NODEDIFF.052" "$work/if/nodediff.052"
  rm -f "$work/if/nodelist.052"
  s=$(date +%s.%N)
  (cd "$work/if" && "$nlpatch" -I config nodelist.045 nodediff.052)
  e=$(date +%s.%N)
  t=$(echo "($e - $s) * 1000" | bc -l)
  if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
done
printf 'nlpatch: %.1f ms (best of 3)\n' "$best"

python3 - "$work/ours.csv" "$crashms" "$best" <<'PY'
import csv, sys
rows = {}
for r in csv.reader(l for l in open(sys.argv[1]) if l.startswith('"BM') or l.startswith('name')):
    if r[0].startswith('BM'):
        rows[r[0]] = float(r[2]) if r[4] == 'ms' else float(r[2]) / 1e6  # real time
crash, nl = float(sys.argv[2]), float(sys.argv[3])
keep, per, floor, apply = (rows.get(k, 0) for k in ('BM_LookupKeptOpen', 'BM_LookupOpenedPerCall',
                                                    'BM_LookupHashMap', 'BM_SaprelApply'))
print(f"kept open {keep:.1f} ms, opened per call {per:.1f} ms, hash map {floor:.1f} ms, crashgetnode {crash:.0f} ms")
if keep and floor:
    print(f"kept open / hash map: {keep / floor:.1f}; opened per call / kept open: {per / keep:.2f}; "
          f"crashgetnode loop / kept open: {crash / keep:.0f}")
if apply:
    print(f"Saprel {apply:.1f} ms, nlpatch {nl:.1f} ms, Saprel / nlpatch: {apply / nl:.2f}")
PY
