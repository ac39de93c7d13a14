#!/usr/bin/env bash
# Times the buffer import beside notmuch and cp: 20,000 generated messages
# (tools/gen_buffer.py: boards, crossposts, mail, duplicates, bodies up to
# 1 MB) read into an empty base and into a base of 200,000 messages;
# notmuch indexes the same messages as a Maildir (into an empty database
# and into one that holds the 200,000), and cp of the buffer is the floor.
# Builds a release tree with the benchmarks in build/bench; everything
# else lives in a temp dir. COUNT and BASECOUNT change the sizes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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
DUNRIK_IMPORT_BUFFER="$work/new.zer" DUNRIK_IMPORT_BASEBUFFER="$work/base.zer" \
  "$build/bench/dunrik_bench" --benchmark_filter='BM_Import' --benchmark_format=json >"$work/ours.json"

secs() {
  python3 -c 'import subprocess, sys, time
t = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print(time.perf_counter() - t)' "$@"
}

# notmuch: a fresh database over the new messages alone ...
mkdir -p "$work/nm1"
mv "$work/md-new" "$work/nm1/new"
cat >"$work/nm1.cfg" <<CFG
[database]
path=$work/nm1
[new]
tags=
[maildir]
synchronize_flags=false
CFG
t_nm_empty=$(secs env NOTMUCH_CONFIG="$work/nm1.cfg" notmuch new)
# ... and the new messages added to a database of the base messages.
mkdir -p "$work/nm2"
mv "$work/md-base" "$work/nm2/base"
sed "s|$work/nm1|$work/nm2|" "$work/nm1.cfg" >"$work/nm2.cfg"
NOTMUCH_CONFIG="$work/nm2.cfg" notmuch new >/dev/null 2>&1
mv "$work/nm1/new" "$work/nm2/new"
t_nm_full=$(secs env NOTMUCH_CONFIG="$work/nm2.cfg" notmuch new)
t_cp=$(secs cp "$work/new.zer" "$work/copy.zer")

python3 - "$work/ours.json" "$t_nm_empty" "$t_nm_full" "$t_cp" "$count" "$basecount" <<'PY'
import json, sys
ours = {b["name"].split("/")[0]: b["real_time"] / 1000 for b in json.load(open(sys.argv[1]))["benchmarks"]}
nm_empty, nm_full, cp = map(float, sys.argv[2:5])
count, basecount = sys.argv[5], sys.argv[6]
print(f"{count} messages          {'ours s':>9}{'notmuch s':>11}{'cp s':>8}{'ours/notmuch':>14}{'ours/cp':>9}")
for label, key, nm in (("into an empty base", "BM_ImportIntoEmptyBase", nm_empty),
                       (f"into {basecount}", "BM_ImportIntoFullBase", nm_full)):
    t = ours[key]
    print(f"{label:<24}{t:>9.2f}{nm:>11.2f}{cp:>8.3f}{t / nm:>14.2f}{t / cp:>9.0f}")
PY
