#!/bin/sh
# The long run of the reorganisation crash test: store packing, the
# duplicate killer and table packing of a 20,000-message base (30 %
# flagged, every tenth message a second copy, every seventh row deleted)
# are killed with SIGKILL at random moments, the rounds spread over the
# three; after each kill the next start's recovery runs and the base must
# be whole (every row inside its store, headers parse, sizes agree, the
# reference index finds every message, the messages not flagged unchanged
# but for further copies the duplicate killer flagged). Then the packing
# test that compares every stored byte runs a third of the rounds. The
# test suite runs three rounds over 300 messages.
# Usage: bench/reorg_crash.sh [rounds] [messages] [build dir]
set -e
rounds=${1:-210}
msgs=${2:-20000}
build=${3:-build/test}
DUNRIK_REORG_CRASH_ROUNDS=$rounds DUNRIK_REORG_CRASH_MSGS=$msgs \
  "$build/tests/dunrik_tests" --gtest_filter='ReorgKill.KilledAtRandomMoments*'
DUNRIK_REORG_CRASH_ROUNDS=$((rounds / 3)) DUNRIK_REORG_CRASH_MSGS=$msgs \
  "$build/tests/dunrik_tests" --gtest_filter='StorePackTest.KilledAtRandomMoments*'
