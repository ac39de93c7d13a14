#!/usr/bin/env bash
# Times the buffer import beside notmuch and cp: 20,000 generated messages
# (tools/gen_buffer.py: boards, crossposts, mail, duplicates, bodies up to
# 1 MB) read into an empty base and into a base of 200,000 messages;
# notmuch indexes the same messages as a Maildir (into an empty database
# and into one that holds the 200,000), and cp of the buffer is the floor.
# notmuch does more than our import: besides the headers and threads it
# builds a full-text index of every word of every message, which our import
# does not (our search reads the texts themselves), and notmuch has no way
# to leave that index out. The ratio is therefore against a peer doing more
# work, and is printed as such.
# Both sides are timed to their closed database. One untimed run of each
# side first (the page cache), then ROUNDS (3) rounds, the order of ours,
# notmuch and cp turned every round; the medians of the rounds, the medians
# of the rounds' own ratios, and the date and load before the first round
# and after the last are printed.
# Builds a release tree with the benchmarks in build/bench; everything
# else lives in a temp dir. COUNT and BASECOUNT change the sizes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
count=${COUNT:-20000}
basecount=${BASECOUNT:-200000}
rounds=${ROUNDS:-3}
bench_build dunrik_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/tools/gen_buffer.py" --count "$count" --seed 1 --prefix n --out "$work/new.zer" --maildir "$work/md-new"
python3 "$root/tools/gen_buffer.py" --count "$basecount" --seed 2 --prefix b --maxsize 65536 \
  --out "$work/base.zer" --maildir "$work/md-base"

cd "$work"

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

# The sides of a round: ours and notmuch print "empty full" (seconds into
# an empty base, into the full one), cp "seconds".
ours() {
  DUNRIK_IMPORT_BUFFER="$work/new.zer" DUNRIK_IMPORT_BASEBUFFER="$work/base.zer" \
    "$build/bench/dunrik_bench" --benchmark_filter='BM_Import' --benchmark_format=json >"$work/ours.json"
  python3 -c 'import json, sys
b = {x["name"].split("/")[0]: x for x in json.load(open(sys.argv[1]))["benchmarks"]}
for x in b.values():
    if x.get("error_occurred"):
        sys.exit("ours: " + x.get("error_message", "failed"))
print(b["BM_ImportIntoEmptyBase"]["real_time"] / 1000, b["BM_ImportIntoFullBase"]["real_time"] / 1000)' "$work/ours.json"
}
with_notmuch() {
  local e f
  rm -rf "$work/nm1/.notmuch"
  e=$(NOTMUCH_CONFIG="$work/nm1.cfg" bench_secs notmuch new --quiet)
  rm -rf "$work/nm2/.notmuch"
  cp -a "$work/nm2-base.notmuch" "$work/nm2/.notmuch"
  f=$(NOTMUCH_CONFIG="$work/nm2.cfg" bench_secs notmuch new --quiet)
  echo "${e%% *} ${f%% *}"
}
with_cp() {
  rm -f "$work/copy.zer"
  bench_secs cp "$work/new.zer" "$work/copy.zer"
}
ours >/dev/null; with_notmuch >/dev/null; with_cp >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$rounds" "$work" ours with_notmuch with_cp
bench_stamp end

echo "$count messages; notmuch builds a full-text index as well, which our import does not"
for c in 1 2; do
  label=$([ $c = 1 ] && echo "into an empty base" || echo "into a base of $basecount")
  python3 "$root/bench/stats.py" row "$label" s ours "ours.t:$c" "notmuch new" "with_notmuch.t:$c" cp with_cp.t
done
