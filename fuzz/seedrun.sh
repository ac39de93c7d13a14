#!/usr/bin/env bash
# One fuzz target as a test: it reads every seed input of its corpus, then
# mutates them for a short run (a fixed seed, so the inputs come in the same
# order on every run; at most SECONDS). A target that stops on an input,
# hangs on one or does not start fails; what it stopped on is shown.
#   fuzz/seedrun.sh TARGET_BINARY SEED_DIRECTORY [SECONDS]
set -euo pipefail
bin=$1
seeds=$2
seconds=${3:-2}
if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
  echo "fuzz: no seed inputs in $seeds" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/found"
cd "$work"
export TMPDIR=$work
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Found inputs go into the scratch directory only; the seeds stay as they are.
if ! "$bin" -seed=1 -runs=1000000 -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
     -artifact_prefix="$work/" "$work/found" "$seeds" >"$work/log" 2>&1; then
  tail -n 60 "$work/log"
  for a in "$work"/crash-* "$work"/timeout-* "$work"/leak-* "$work"/oom-*; do
    [ -f "$a" ] && { echo "input $(basename "$a"):"; od -c "$a" | head -n 20; }
  done
  exit 1
fi
grep -E '^(INFO: seed corpus|stat::number_of_executed_units)' "$work/log" || true
