#!/bin/sh
# The long run of the store-packing crash test: SIGKILLs at random moments
# of packing a store of a 20,000-message base (30 % flagged); after each
# the next start's recovery must leave every message readable, in the old
# or the packed layout (the test suite runs three rounds over 2,000).
# Usage: bench/reorg_crash.sh [rounds] [messages] [build dir]
set -e
rounds=${1:-200}
msgs=${2:-20000}
build=${3:-build/test}
DUNRIK_REORG_CRASH_ROUNDS=$rounds DUNRIK_REORG_CRASH_MSGS=$msgs \
  exec "$build/tests/dunrik_tests" --gtest_filter='StorePackTest.KilledAtRandomMoments*'
