#!/usr/bin/env bash
# Times the program's start beside mutt's on the same messages: a base of
# 200,000 generated messages (tools/gen_buffer.py) imported into a program
# directory, and the same messages as an mbox for `mutt -f`. Each program
# runs on a pseudo terminal of 80x25; the time is from exec until its first
# full screen is ready for keys (ours: the start-up done, the main window
# reading keys and opening the first menu on the F10 and Down typed ahead;
# mutt: the index with its help line). One untimed run of each first, then
# RUNS (5) rounds, the order turned every round; prints the medians, the
# median of the rounds' own ratios, and the date and load before the first
# round and after the last.
# Builds a release tree with the benchmarks in build/bench; everything else
# lives in a temp dir. COUNT changes the number of messages; DATA names a
# directory to keep the generated program directory and mbox in (home/,
# base.mbox) and to take them from on the next run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
count=${COUNT:-200000}
runs=${RUNS:-5}
command -v mutt >/dev/null || { echo "mutt is not installed (scripts/setup bench)"; exit 1; }
bench_build dunrik dunrik_bench dunrik_res

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The messages: a buffer imported into a program directory, and the same
# messages as an mbox.
generate() {
  python3 "$root/tools/gen_buffer.py" --count "$count" --seed 2 --prefix b --maxsize 65536 \
    --out "$work/base.zer" --maildir "$work/md"
  # The Maildir as one mbox, in the order of the buffer.
  python3 - "$work/md" "$work/base.mbox" <<'PY'
import mailbox, sys
src = mailbox.Maildir(sys.argv[1], factory=None, create=False)
dst = mailbox.mbox(sys.argv[2])
dst.lock()
for key in sorted(src.keys()):
    dst.add(src.get_message(key))
dst.flush()
dst.unlock()
PY
  rm -rf "$work/md"
  mkdir -p "$work/home"
  # From the scratch directory, so that the debug log lands there.
  (cd "$work" && DUNRIK_FILL_HOME="$work/home" DUNRIK_FILL_BUFFER="$work/base.zer" \
    "$build/bench/dunrik_bench" --benchmark_filter='BM_FillProgramDirectory' >/dev/null)
  rm -f "$work/base.zer"
}
data=${DATA:-}
if [ -n "$data" ] && [ -f "$data/base.mbox" ] && [ -d "$data/home" ]; then
  cp -a "$data/home" "$data/base.mbox" "$work/"
else
  generate
  if [ -n "$data" ]; then mkdir -p "$data" && cp -a "$work/home" "$work/base.mbox" "$data/"; fi
fi
echo "$build/TAMRIX-E.RES" > "$work/home/tamrix.rsp"
mkdir -p "$work/Mail"  # mutt's folder, so that it asks nothing


# One line a run, seconds.
ours() {
  (cd "$work" && env DUNRIK_HOME="$work/home" DEBUG="*$work/debug.txt" TERM=xterm LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    python3 "$root/bench/firstscreen.py" "Info" $'\e[21~\e[B' "$build/dunrik" /nb)
}
with_mutt() {
  (cd "$work" && env TERM=xterm LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$work" \
    python3 "$root/bench/firstscreen.py" "q:Quit" "" mutt -n -F /dev/null -R -f "$work/base.mbox")
}
ours >/dev/null; with_mutt >/dev/null  # untimed: the page cache
bench_stamp start
bench_rounds "$runs" "$work" ours with_mutt
bench_stamp end
python3 "$root/bench/stats.py" row "start to first screen, $count messages" s ours "$work/ours.t" "mutt -f" "$work/with_mutt.t"
