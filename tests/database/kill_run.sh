#!/usr/bin/env bash
# The long kill run, outside the normal test run: the crash test with
# 1,000 kills (appends, deletes, external-field writes, some rounds with
# header writes suspended). Each kill is followed by an open, the check of
# every returned operation, both indexes and the structural check.
# Usage: tests/database/kill_run.sh [kills]   (build tree: build/test)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${DUNRIK_TEST_BUILD:-$root/build/test}"
[ -x "$build/tests/dunrik_tests" ] || { echo "build the tests first (scripts/test)" >&2; exit 1; }
start=$(date +%s)
DUNRIK_KILLS="${1:-1000}" "$build/tests/dunrik_tests" --gtest_filter='Crash.*'
echo "time: $(( $(date +%s) - start )) s"
