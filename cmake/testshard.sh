#!/usr/bin/env bash
# testshard BINARY INDEX TOTAL: runs one slice of the test binary in one
# process (gtest's own sharding: the tests whose number modulo TOTAL is
# INDEX). A failing test is named by gtest's summary; when the process dies
# in the middle, the test it was running is named here, and how to run it
# alone.
set -uo pipefail
bin=$1
export GTEST_SHARD_INDEX=$2 GTEST_TOTAL_SHARDS=$3
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bin" 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ] && ! grep -q '^\[==========\] .* ran\.' "$out"; then
  last=$(sed -n 's/^\[ RUN      \] //p' "$out" | tail -1)
  echo "The slice $2 of $3 ended (exit code $rc) in the middle of ${last:-its start}; the tests after it in this slice did not run." >&2
  [ -n "$last" ] && echo "Alone: scripts/test -R '^${last}\$'" >&2
fi
exit "$rc"
