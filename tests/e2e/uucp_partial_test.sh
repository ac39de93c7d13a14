#!/usr/bin/env bash
# A UUCP call killed (SIGKILL) while a file comes in (tmux, 80x25), against
# Taylor uucico over TCP: uucico holds a news batch of about 300 kB for the
# point and hands it over slowly (a relay paces what it sends); once part
# of it lies in the receive spool, the program is killed. The next call
# gets the batch whole: its article is imported once, and the spool keeps
# no spool file, neither the part of the killed call nor the whole one.
set -euo pipefail

[ -x /usr/lib/uucp/uucico ] || { echo "uucico not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/uucico_lib.sh"
tmuxprogram uucppartial
chmod 755 "$work"
firstservertypestart "RFC/UUCP" farend joe

far="$work/far"
uucicofar "$far"
body=$(python3 -c 'print("\n".join("line %05d of a long article" % i for i in range(10000)))')
article="Path: farend!not-for-mail
From: ann@farend.example
Newsgroups: t.in
Subject: Long article
Message-ID: <long1@farend.example>
Date: Thu, 10 Dec 2026 11:00:00 +0000

$body
"
printf '#! rnews %d\n%s' "${#article}" "$article" > "$far/batch"
chmod -R a+rwX "$far"
(cd "$far" && ./uux -I config -r -C - 'dunrik!rnews' < batch)

# The first call: uucico behind a relay that hands on at about 100 kB/s.
uucicoaccept "$far" pace || fail "the acceptor did not start"
relaypid=$uucicopid
trap 'kill $relaypid 2>/dev/null || true; kill ${uucicopid:-} 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
uucpserver "$uucicoport"

netcallsingle
programpid
partial=""
for i in $(seq 300); do
  partial=$(find "$home/SPOOL" -type f -name 'D-*' -size +20k | head -1)
  [ -n "$partial" ] && break
  sleep 0.1
done
[ -n "$partial" ] || fail "no file came in"
kill -9 "$(cat "$work/pid")"
waitfor "EXIT=137"
size=$(stat -c %s "$partial" 2>/dev/null || echo 0)
[ "$size" -lt 300000 ] || fail "the file came in whole before the kill ($size bytes)"
wait "$relaypid" 2>/dev/null || true

# The next call, straight to uucico: the batch comes whole.
for i in $(seq 100); do grep -q "Call failed\|Call complete" "$far/log/Log" 2>/dev/null && break; sleep 0.1; done
uucicoaccept "$far" || fail "the acceptor did not start"
uucpserver "$uucicoport"
netcallsingle
for i in $(seq 300); do grep -q "Call complete" "$far/log/Log" 2>/dev/null && break; sleep 0.1; done
grep -q "Call complete" "$far/log/Log" || { cat "$far/log/Log"; fail "uucico: no complete call"; }
for i in $(seq 300); do grep -qi "NETCALL farend=" "$home/TIMING.DAT" 2>/dev/null && break; sleep 0.1; done
grep -qi "NETCALL farend=" "$home/TIMING.DAT" || fail "the call did not end"
for i in $(seq 100); do pane | grep -qi "t/in" && break; sleep 0.1; done
pane | grep -qi "t/in" || fail "the article's board is not listed"
n=$(find "$home" -maxdepth 1 -iname 'mpuffer.*' -exec cat {} + | grep -ao "BET: Long article" | wc -l)
[ "$n" = 1 ] || fail "the article is in the base $n times"
# (What was imported is kept as .BAK.)
left=$(find "$home/SPOOL" -type f \( -regex '.*/[DX]-[^.]*' -o -name 'RECEIVE.LST' \))
[ -z "$left" ] || fail "left in the spool: $left"
quitprogram
echo "a UUCP call killed while a file came in: the part is gone, the next call brings it whole"
