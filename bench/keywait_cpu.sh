#!/usr/bin/env bash
# CPU used while the key loop waits: runs the key-loop demo on a real
# terminal (tmux) for ten seconds of waiting with the clock ticking and
# prints the share of a CPU it used (must stay under 2 %).
#   bench/keywait_cpu.sh [SECONDS]
# Builds a release tree in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
bench_build keyloop_demo
KEYWAIT_SECONDS=${1:-10} DUNRIK_BINARY_DIR="$build" bash "$root/tests/e2e/keyloop_demo_test.sh"
