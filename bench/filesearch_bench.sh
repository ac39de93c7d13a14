#!/usr/bin/env bash
# Times the file-list search beside grep -i -c and rg -i -c on the same
# lists: LISTS lists (default 20) of
# ENTRIES file entries (default 5,000) with continuation lines, about
# 10 MB together, searched for one term with case ignored. The peers only
# count lines; the search also groups the entries and writes the result.
# Then the nodelist browser's scan beside awk: about 8 MB of generated
# nodelists (NLISTS lists of NODES node lines, defaults 4 and 30,000)
# filtered by a part of the sysop name, case ignored. awk only matches the
# lines; the scan also keeps the addresses, builds the pick-list lines and
# polls the keyboard after every line. Ours is the time per run inside the
# benchmark program (as the running program searches), the peers whole
# processes, as a user runs them. One untimed run of each side first, then
# ROUNDS (5) rounds, the order turned every round; prints the medians, the
# medians of the rounds' own ratios, and the date and load before the first
# round and after the last.
#   bench/filesearch_bench.sh [LISTS ENTRIES TERM NLISTS NODES SYSOP]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
lists=${1:-20} entries=${2:-5000} term=${3:-zip}
nlists=${4:-4} nodes=${5:-30000} sysop=${6:-muster}
rounds=${ROUNDS:-5}
command -v rg >/dev/null || { echo "rg is not installed (scripts/setup bench)"; exit 1; }
bench_build dunrik_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$lists" "$entries" <<'PY'
import random, sys
work, lists, entries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(11)
words = ['archive', 'utility', 'for', 'dos', 'windows', 'game', 'text', 'editor', 'packer', 'Zip', 'arj',
         'viewer', 'source', 'c', 'pascal', 'fido', 'mailer', 'point', 'version', 'update', 'fix', 'the']
exts = ['ZIP', 'ARJ', 'LZH', 'RAR', 'TXT', 'EXE']
with open(f'{work}/FILELIST.CFG', 'w', newline='\r\n') as cfg:
    cfg.write('# lists\n\n')
    for n in range(lists):
        cfg.write(f'2:240/{n + 1}=L{n + 1}.FL\n')
        with open(f'{work}/L{n + 1}.FL', 'w', newline='\r\n', encoding='cp437') as f:
            f.write(f'Files of node {n + 1}\n' + '\u2500' * 40 + '\n\n')
            for e in range(entries):
                name = f'F{e:05d}{n:02d}.{rng.choice(exts)}'
                f.write(f'{name:<12} {rng.randint(1, 999999):>7} ' + ' '.join(rng.choice(words) for _ in range(5)) + '\n')
                for _ in range(rng.randint(0, 2)):
                    f.write(' ' * 21 + ' '.join(rng.choice(words) for _ in range(5)) + '\n')
PY
size=$(cat "$work"/*.FL | wc -c)
echo "lists: $lists x $entries entries, $size bytes, term \"$term\""
# One line a run, milliseconds.
gbench() {  # the real time of the one benchmark named, in ms
  "$build/bench/dunrik_bench" --benchmark_filter="$1" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys; b = json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"])'
}
ms() { local t; t=$(bench_maxrc=1 bench_secs "$@"); awk -v t="${t%% *}" 'BEGIN { print t * 1000 }'; }
ours_lists() { DUNRIK_FL_DIR="$work" DUNRIK_FL_TERM="$term" gbench '^BM_FileSearch'; }
grep_lists() { ms grep -i -c "$term" "$work"/*.FL; }
rg_lists() { ms rg -i -c "$term" "$work"/*.FL; }
ours_lists >/dev/null; grep_lists >/dev/null; rg_lists >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$rounds" "$work" ours_lists grep_lists rg_lists
python3 "$root/bench/stats.py" row "file lists" ms ours "$work/ours_lists.t" "grep -i -c" "$work/grep_lists.t" \
  "rg -i -c" "$work/rg_lists.t"

mkdir "$work/nl"
python3 - "$work/nl" "$nlists" "$nodes" <<'PY'
import random, sys
work, lists, nodes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(5)
first = ['Max', 'Anna', 'Peter', 'Eva', 'Hans', 'Lena', 'Jan', 'Ute']
last = ['Muster', 'Berg', 'Koch', 'Weber', 'Schulz', 'Wagner', 'Becker', 'Hoffmann', 'Krause', 'Lange']
flags = ['CM', 'XA', 'V32B', 'V34', 'IBN', 'ITN', 'MO', 'XX', 'V42B', 'ZYX', 'H16', 'INA:host.example']
for n in range(lists):
    with open(f'{work}/LIST{n}.{n:03d}', 'w', newline='\r\n') as f:
        f.write(';A generated nodelist\n')
        f.write(f'Zone,{n + 1},Zone_{n + 1},Somewhere,Coordinator,00-00,300,CM\n')
        net, count = 0, 0
        while count < nodes:
            net += 1
            f.write(f'Host,{net},Net_{net},Town_{net},Host_Sysop,49-{net}-1,9600,CM\n')
            for node in range(1, rng.randint(20, 200)):
                kw = rng.choice(['', '', '', '', 'Hub', 'Pvt', 'Hold', 'Down'])
                name = f'{rng.choice(first)}_{rng.choice(last)}'
                fl = ','.join(rng.sample(flags, rng.randint(1, 6)))
                f.write(f'{kw},{node},Box_{net}_{node},Town_{net},{name},49-{net}-{node},{rng.choice([9600, 33600])},{fl}\n')
                count += 1
PY
size=$(cat "$work"/nl/* | wc -c)
echo "nodelists: $nlists, $size bytes, sysop part \"$sysop\""
prog='BEGIN { FS = ","; s = toupper(S) } $0 !~ /^;/ && index(toupper($5), s) { n++ } END { print n + 0 }'
ours_nodes() { DUNRIK_NS_DIR="$work/nl" DUNRIK_NS_SYSOP="$sysop" gbench '^BM_NodeScan'; }
awk_nodes() { ms awk -v S="$sysop" "$prog" "$work"/nl/*; }
ours_nodes >/dev/null; awk_nodes >/dev/null  # untimed: the page cache
bench_rounds "$rounds" "$work" ours_nodes awk_nodes
bench_stamp end
python3 "$root/bench/stats.py" row "nodelist scan" ms ours "$work/ours_nodes.t" awk "$work/awk_nodes.t"
