#!/usr/bin/env bash
# A run killed while gpg worked leaves its private temporary directory
# (with the decrypted PGP_IN) behind. The next start removes the private
# directories of ended runs of this user, and leaves those of a live
# process and everything not named like them alone.
set -euo pipefail
. "$(dirname "$0")/tmux_program.sh"
tmp=$(mktemp -d)
export TMPDIR="$tmp"
tmuxprogram staletemp
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work" "$tmp"; [ -z "${alive:-}" ] || kill "$alive" 2>/dev/null || true' EXIT

sh -c 'exit 0' & dead=$!
wait "$dead" || true
sleep 600 & alive=$!
for d in "dunrik-$dead-Ab3dEf" "dunrik-$alive-Gh5jKl" "dunrik-XyZ12a" "other-$dead-x"; do
  mkdir -m 700 -p "$tmp/$d/workQ1w2E3"
  printf 'decrypted secret\n' > "$tmp/$d/workQ1w2E3/PGP_IN"
  chmod 600 "$tmp/$d/workQ1w2E3/PGP_IN"
done

firstserverstart
[ ! -e "$tmp/dunrik-$dead-Ab3dEf" ] || fail "the directory of an ended run was left"
for d in "dunrik-$alive-Gh5jKl" "dunrik-XyZ12a" "other-$dead-x"; do
  [ -e "$tmp/$d/workQ1w2E3/PGP_IN" ] || fail "$d was removed"
done
quitprogram
