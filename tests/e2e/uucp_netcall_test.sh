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
tmuxprogram uucpnetcall
chmod 755 "$work"
firstservertypestart "RFC/UUCP" farend joe

# The far end: uucico's own copy, configuration and spool.
far="$work/far"
mkdir -p "$far/spool" "$far/pub" "$far/log" "$far/lock" "$far/bin" "$far/rec"
cp /usr/lib/uucp/uucico /usr/bin/uux "$far/"
printf 'nodename farend\nspool %s/spool\npubdir %s/pub\nlogfile %s/log/Log\nstatfile %s/log/Stats\nlockdir %s/lock\nsysfile %s/sys\nportfile %s/port\n' \
  "$far" "$far" "$far" "$far" "$far" "$far" "$far" > "$far/config"
printf 'system dunrik\ncalled-login ANY\nprotocol t\ncommands rmail rnews\nlocal-send /\nlocal-receive %s/pub\nremote-send %s/pub\nremote-receive %s/pub\n' \
  "$far" "$far" "$far" > "$far/sys"
printf 'port stdinport\ntype stdin\nreliable true\nprotocol t\n' > "$far/port"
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
python3 - "$far" > "$work/port" <<'PY' &
import os, socket, sys
far = sys.argv[1]
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
s.settimeout(60)
c, _ = s.accept()
os.dup2(c.fileno(), 0)
os.dup2(c.fileno(), 1)
os.chdir(far)
os.execv(far + "/uucico", ["uucico", "-I", far + "/config", "-p", "stdinport", "-q"])
PY
accpid=$!
trap 'kill $accpid 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
for i in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

# The server's settings: RAWIP to the acceptor, an empty login script.
: > "$home/FAREND.SCR"
setkey() {  # setkey KEY VALUE: in the server's settings
  if grep -q "^$1=" "$home/FAREND.BFG"; then sed -i "s|^$1=.*|$1=$2|" "$home/FAREND.BFG"
  else printf '%s=%s\r\n' "$1" "$2" >> "$home/FAREND.BFG"; fi
}
setkey Pointname dunrik
setkey Netcall-Mode 2
setkey IP-Host 127.0.0.1
setkey IP-Port "$port"
setkey UU-protocols t
setkey UpArc ""
setkey NetcallScript "$home/FAREND.SCR"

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
