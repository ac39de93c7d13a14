#!/usr/bin/env bash
# Runs the benchmarks whose figures the table of bench/README.md holds, one
# after the other at the sizes the table gives, and writes each script's
# output to LOGDIR/NAME.log (LOGDIR: -o DIR, else build/bench/logs/ and the
# date), with the tree's revision, the sizes and the run's own time at its
# head; a line for each run is added to LOGDIR/summary.txt. Meant for an
# idle machine. Names given as arguments run only those scripts of the
# list, in the order given.
#   bench/runall.sh [-o LOGDIR] [NAME...]
# A script that fails is noted in the summary and the next one runs.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench || exit 1
. "$root/bench/lib.sh"
logs=""
if [ "${1:-}" = -o ]; then
  logs=$2
  shift 2
fi
logs=${logs:-$build/logs/$(date -u +%Y%m%d-%H%M)}
mkdir -p "$logs"

# NAME, then the sizes (variables of the script's environment) and
# arguments that give the published figures, in the order they run.
table=(
  "journey_pop3_vs_fetchmail COUNT=1000 RUNS=5"
  "search_vs_rg COUNT=200000 SIZE=5000 ROUNDS=5"
  "torvik_uz_bench ROUNDS=5 -- 20000"
  "import_vs_notmuch COUNT=20000 BASECOUNT=20000 ROUNDS=3"
  "replytree_vs_neomutt EXTRA=0 RUNS=3"
  "torvik_zu_scale ROUNDS=5 -- 20000"
  "btree_vs_sqlite DUNRIK_BENCH_ROUNDS=5"
  "reader_vs_less RUNS=9"
  "codecs_vs_peers ROUNDS=5"
  "lister_load ROUNDS=5 -- 50"
  "nodelist_vs_peers ROUNDS=5"
  "unsent_withdraw COUNT=50000 ROUNDS=5"
  "sendbody_vs_base64_iconv ROUNDS=3"
  "editor_vs_nano_vim RUNS=5 TYPERUNS=3 OPRUNS=3"
  "reorg_vs_coreutils ROUNDS=3"
)

echo "building the release tree in $build"
bench_build dunrik dunrik_bench dunrik_res editor_demo editing_demo || exit 1
rev=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
declare -A entries
names=()
for entry in "${table[@]}"; do
  entries[${entry%% *}]=$entry
  names+=("${entry%% *}")
done
[ $# -eq 0 ] || names=("$@")
for name in "${names[@]}"; do
  [ -n "${entries[$name]:-}" ] || { echo "$name: not a script of the table" >&2; exit 2; }
done
for name in "${names[@]}"; do
  read -r -a words <<<"${entries[$name]}"
  vars=() args=()
  rest=("${words[@]:1}")
  for ((i = 0; i < ${#rest[@]}; i++)); do
    if [ "${rest[$i]}" = -- ]; then
      args=("${rest[@]:$((i + 1))}")
      break
    fi
    vars+=("${rest[$i]}")
  done
  log="$logs/$name.log"
  t0=$EPOCHREALTIME
  {
    echo "bench/$name.sh ${args[*]} (${vars[*]}), tree $rev"
    bench_stamp begun
    env "${vars[@]}" bash "$root/bench/$name.sh" "${args[@]}"
  } >"$log" 2>&1
  rc=$?
  minutes=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (b - a) / 60 }')
  echo "ran for $minutes min, exit $rc" >>"$log"
  printf '%-28s exit %3d  %7s min  %s\n' "$name" "$rc" "$minutes" "$log" | tee -a "$logs/summary.txt"
done
echo "logs in $logs"
