#!/usr/bin/env bash
# A netcall to an RFC/UUCP server from the menu, on a real terminal (tmux,
# 80x25), against Taylor uucico over TCP (its own configuration, spool and
# log in the scratch directory; a small acceptor hands it the connection):
# the first server is a UUCP one set to RAWIP on loopback; Netcall, Single
# calls it. uucico hands us the news article queued for us, which is
# imported and its board listed; the call is recorded.
set -euo pipefail

[ -x /usr/lib/uucp/uucico ] || { echo "uucico not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/uucico_lib.sh"
tmuxprogram uucpnetcall
chmod 755 "$work"
firstservertypestart "RFC/UUCP" farend joe

# The far end: uucico's own copy, configuration and spool.
far="$work/far"
uucicofar "$far"
article='Path: farend!not-for-mail
From: ann@farend.example
Newsgroups: t.in
Subject: From afar
Message-ID: <art1@farend.example>
Date: Thu, 10 Dec 2026 11:00:00 +0000

an article
'
printf '#! rnews %d\n%s' "${#article}" "$article" > "$far/batch"
chmod -R a+rwX "$far"
(cd "$far" && ./uux -I config -r -C - 'dunrik!rnews' < batch)
# The acceptor: one connection on a free loopback port, handed to uucico.
uucicoaccept "$far" || fail "the acceptor did not start"
trap 'kill $uucicopid 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
port=$uucicoport

# The server's settings: RAWIP to the acceptor, an empty login script.
uucpserver "$port"

# Netcall, Single: the only server is called at once.
netcallsingle
for i in $(seq 200); do grep -q "Call complete\|Call failed" "$far/log/Log" 2>/dev/null && break; sleep 0.1; done
grep -q "Call complete" "$far/log/Log" || { echo "uucico: no complete call"; cat "$far/log/Log"; pane; exit 1; }
waitfor "Netcalls"
pane | grep -qi "t/in" || { sleep 1; pane | grep -qi "t/in"; } || { echo "the article's board is not listed"; pane; exit 1; }
for i in $(seq 50); do grep -q "NETCALL farend=" "$home/TIMING.DAT" 2>/dev/null && break; sleep 0.1; done
grep -qi "NETCALL farend=" "$home/TIMING.DAT" || { echo "the call was not recorded"; cat "$home/TIMING.DAT"; exit 1; }
quitprogram
echo "UUCP netcall from the menu against uucico over TCP: all checks passed"
