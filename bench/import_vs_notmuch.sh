#!/usr/bin/env bash
# Times the buffer import beside notmuch and cp: 20,000 generated messages
# (tools/gen_buffer.py: boards, crossposts, mail, duplicates, bodies up to
# 1 MB) read into an empty base and into a base of 200,000 messages;
# notmuch indexes the same messages as a Maildir (into an empty database
# and into one that holds the 200,000), and cp of the buffer is the floor.
# Both sides are timed to their closed database, in interleaved rounds.
# Builds a release tree with the benchmarks in build/bench; everything
# else lives in a temp dir. COUNT and BASECOUNT change the sizes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_BENCH_BUILD:-$root/build/bench}"
count=${COUNT:-20000}
basecount=${BASECOUNT:-200000}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_BENCH=ON >/dev/null
cmake --build "$build" --target dunrik_bench -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/tools/gen_buffer.py" --count "$count" --seed 1 --prefix n --out "$work/new.zer" --maildir "$work/md-new"
python3 "$root/tools/gen_buffer.py" --count "$basecount" --seed 2 --prefix b --maxsize 65536 \
  --out "$work/base.zer" --maildir "$work/md-base"

cd "$work"
secs() {
  python3 -c 'import subprocess, sys, time
t = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print(time.perf_counter() - t)' "$@"
}

# notmuch: a fresh database over the new messages alone, and the new
# messages added to a database of the base messages (made once, untimed,
# and put back before every timed run).
mkdir -p "$work/nm1" "$work/nm2"
mv "$work/md-new" "$work/nm1/new"
mv "$work/md-base" "$work/nm2/base"
for n in 1 2; do
  cat >"$work/nm$n.cfg" <<CFG
[database]
path=$work/nm$n
[new]
tags=
[maildir]
synchronize_flags=false
CFG
done
NOTMUCH_CONFIG="$work/nm2.cfg" notmuch new >/dev/null 2>&1
mv "$work/nm2/.notmuch" "$work/nm2-base.notmuch"
cp -al "$work/nm1/new" "$work/nm2/new"

# Interleaved rounds (ROUNDS, default 3): ours, then notmuch, then cp; the
# best of each is shown. Both sides are timed up to their closed database.
rounds=${ROUNDS:-3}
for r in $(seq "$rounds"); do
  DUNRIK_IMPORT_BUFFER="$work/new.zer" DUNRIK_IMPORT_BASEBUFFER="$work/base.zer" \
    "$build/bench/dunrik_bench" --benchmark_filter='BM_Import' --benchmark_format=json >"$work/ours$r.json"
  rm -rf "$work/nm1/.notmuch"
  secs env NOTMUCH_CONFIG="$work/nm1.cfg" notmuch new >>"$work/nm_empty"
  rm -rf "$work/nm2/.notmuch"
  cp -a "$work/nm2-base.notmuch" "$work/nm2/.notmuch"
  secs env NOTMUCH_CONFIG="$work/nm2.cfg" notmuch new >>"$work/nm_full"
  rm -f "$work/copy.zer"
  secs cp "$work/new.zer" "$work/copy.zer" >>"$work/cp"
done

python3 - "$work" "$rounds" "$count" "$basecount" <<'PY'
import json, sys
work, rounds, count, basecount = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
ours = {}
for r in range(1, rounds + 1):
    for b in json.load(open(f"{work}/ours{r}.json"))["benchmarks"]:
        ours.setdefault(b["name"].split("/")[0], []).append(b["real_time"] / 1000)
times = lambda n: [float(x) for x in open(f"{work}/{n}").read().split()]
nm_empty, nm_full, cp = times("nm_empty"), times("nm_full"), min(times("cp"))
print(f"{count} messages, best of {rounds} interleaved runs; ratios per run: ours/notmuch")
print(f"{'':24}{'ours s':>9}{'notmuch s':>11}{'cp s':>8}{'ours/notmuch':>14}{'ours/cp':>9}  per run")
for label, key, nm in (("into an empty base", "BM_ImportIntoEmptyBase", nm_empty),
                       (f"into {basecount}", "BM_ImportIntoFullBase", nm_full)):
    t, n = min(ours[key]), min(nm)
    per = " ".join(f"{a / b:.2f}" for a, b in zip(ours[key], nm))
    print(f"{label:<24}{t:>9.2f}{n:>11.2f}{cp:>8.3f}{t / n:>14.2f}{t / cp:>9.0f}  {per}")
PY
