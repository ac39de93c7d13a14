#!/bin/sh
# The long run of the import crash test: many SIGKILLs at random moments of
# a 2,000-message import (the test suite runs four).
# Usage: bench/import_crash.sh [rounds] [build dir]
set -e
rounds=${1:-1000}
build=${2:-build/test}
DUNRIK_IMPORT_CRASH_ROUNDS=$rounds exec "$build/tests/dunrik_tests" --gtest_filter='ImportCrash.*'
