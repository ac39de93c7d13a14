#!/usr/bin/env bash
# The job-number test of `Torvik -zu` at full size, outside CI: 70,000 mails
# (or MAILS) and one job of an earlier run in the spool, so that the mails
# take three runs. Uses DUNRIK_BIN, or builds a release binary in build/rel.
#   scripts/torvik_zu_jobnumbers.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DUNRIK_BIN:-}" ]; then
  cmake -S "$root" -B "$root/build/rel" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUNRIK_TESTS=OFF >/dev/null
  cmake --build "$root/build/rel" --target dunrik -j3 >/dev/null
  export DUNRIK_BIN="$root/build/rel/dunrik"
fi
MAILS=${MAILS:-70000} FOUND=1 exec bash "$root/tests/convert/torvik_zu_jobnumbers_test.sh"
