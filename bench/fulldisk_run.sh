#!/usr/bin/env bash
# The long full-disk runs, outside the normal test run: the engine's random
# runs until the disk is full and the import failing at random writes of a
# 300-message buffer, 40 cases each (the test suite runs a few). Each case
# checks that no finished record is lost, no record is half new, and the
# base opens on the still-full disk.
# Usage: bench/fulldisk_run.sh [cases]   (build tree: build/test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
build="${DUNRIK_TEST_BUILD:-$root/build/test}"
[ -x "$build/tests/dunrik_tests" ] || { echo "build the tests first (scripts/test)" >&2; exit 1; }
start=$(date +%s)
DUNRIK_FULLDISK_CASES="${1:-40}" "$build/tests/dunrik_tests" \
  --gtest_filter='FullDisk.RandomRunsUntilTheDiskIsFull:ImportFaults.FullDiskAtRandomWrites'
echo "time: $(( $(date +%s) - start )) s"
