#!/usr/bin/env bash
# binkp against binkd through the binkp_demo client: a random 10 MiB file
# and 50 small files each way in one session (CRAM-MD5), compared byte for
# byte; then a session that requires CRAM-MD5 against a binkd that offers
# only plain text, which must fail without sending the password.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
demo="${DUNRIK_BINARY_DIR:-$here/../../build/test}/tests/binkp_demo"
if [ ! -x /usr/sbin/binkd ]; then
  echo "binkd not installed (scripts/packages.d/test/binkp.txt): skipped"
  exit 0
fi
source "$here/binkd_env.sh"
work=$(mktemp -d)
trap 'binkd_stop; rm -rf "$work"' EXIT

port=$(binkd_freeport)
binkd_config "$work/peer" "$port" secret
mkdir -p "$work/ours/in" "$work/ours/out" "$work/sent"
head -c 10485760 /dev/urandom >"$work/ours/out/TO.BIN"
head -c 10485760 /dev/urandom >"$work/peer/obox/FROM.BIN"
for i in $(seq -w 1 50); do
  head -c $((100 + 97 * 10#$i)) /dev/urandom >"$work/ours/out/t$i.pkt"
  head -c $((100 + 89 * 10#$i)) /dev/urandom >"$work/peer/obox/f$i.pkt"
done
cp "$work"/peer/obox/* "$work/sent/"  # binkd deletes what it sent
binkd_start "$work/peer"

out=$(cd "$work" && BINKP_PASSWORD=secret DEBUG="*$work/debug.txt" timeout 60 \
  "$demo" "127.0.0.1:$port" 2:5020/999 2:5020/999.1@fidonet "$work/ours/in/" "$work"/ours/out/* 2>"$work/progress")
echo "$out"
[ "$out" = "result 0, sent 51, received 51" ] || { cat "$work/progress"; exit 1; }
grep -q "Secure authentication successful" "$work/progress"
for f in "$work"/ours/out/*; do cmp "$f" "$work/peer/in/$(basename "$f")"; done
for f in "$work"/sent/*; do cmp "$f" "$work/ours/in/$(basename "$f")"; done
if grep -q secret "$work/debug.txt" "$work/progress"; then
  echo "the password reached a log"
  exit 1
fi
binkd_stop

# CRAM-MD5 required, binkd offers plain text only: no session, no password.
rm -rf "$work/peer"
port=$(binkd_freeport)
binkd_config "$work/peer" "$port" secret 7
binkd_start "$work/peer" -m
set +e
out=$(BINKP_PASSWORD=secret BINKP_REQUIRECRAM=1 timeout 30 \
  "$demo" "127.0.0.1:$port" 2:5020/999 2:5020/999.1@fidonet "$work/ours/in/" 2>"$work/progress")
rc=$?
set -e
echo "$out"
[ "$rc" = 3 ] || { echo "expected result 3, got $rc"; cat "$work/progress"; exit 1; }
grep -q "Remote offers no CRAM-MD5" "$work/progress"
binkd_stop
grep -q "rcvd msg ADR" "$work/peer/binkd.log"  # binkd logs what it gets
if grep -q "PWD" "$work/peer/binkd.log"; then
  echo "a password went out"
  exit 1
fi
echo "1 passed, 0 failed"
