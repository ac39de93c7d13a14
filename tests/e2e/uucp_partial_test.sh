#!/usr/bin/env bash
# A UUCP call killed (SIGKILL) while a file comes in (tmux, 80x25), against
# Taylor uucico over TCP: uucico holds a news batch of about 300 kB for the
# point and hands it over slowly (a relay paces what it sends); once part
# of it lies in the receive spool, the program is killed. The next call
# gets the batch whole: its article is imported once, and the spool keeps
# nothing, neither the part of the killed call nor anything else.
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

# The first call: uucico behind a relay that sends it on at about 100 kB/s.
python3 - "$far" > "$far/relay.port" <<'PY' &
import os, select, socket, sys, time
far = sys.argv[1]
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
s.settimeout(60)
c, _ = s.accept()
mine, theirs = socket.socketpair()
if os.fork() == 0:
    os.dup2(theirs.fileno(), 0)
    os.dup2(theirs.fileno(), 1)
    os.chdir(far)
    os.execv(far + "/uucico", ["uucico", "-I", far + "/config", "-p", "stdinport", "-q"])
theirs.close()
end = time.monotonic() + 60
while time.monotonic() < end:
    r, _, _ = select.select([c, mine], [], [], 1)
    try:
        if c in r:
            data = c.recv(4096)
            if not data:
                break
            mine.sendall(data)
        if mine in r:
            data = mine.recv(1024)
            if not data:
                break
            c.sendall(data)
            time.sleep(0.01)
    except OSError:
        break
mine.close()
c.close()
PY
relaypid=$!
trap 'kill $relaypid 2>/dev/null || true; kill ${uucicopid:-} 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
for i in $(seq 100); do [ -s "$far/relay.port" ] && break; sleep 0.1; done
uucpserver "$(cat "$far/relay.port")"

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
for i in $(seq 300); do grep -q "NETCALL farend=" "$home/TIMING.DAT" 2>/dev/null && break; sleep 0.1; done
grep -qi "NETCALL farend=" "$home/TIMING.DAT" || fail "the call did not end"
for i in $(seq 100); do pane | grep -qi "t/in" && break; sleep 0.1; done
pane | grep -qi "t/in" || fail "the article's board is not listed"
n=$(find "$home" -maxdepth 1 -iname 'mpuffer.*' -exec cat {} + | grep -ao "BET: Long article" | wc -l)
[ "$n" = 1 ] || fail "the article is in the base $n times"
left=$(find "$home/SPOOL" -type f \( -name 'D-*' -o -name 'X-*' -o -name 'RECEIVE.LST' \))
[ -z "$left" ] || fail "left in the spool: $left"
quitprogram
echo "a UUCP call killed while a file came in: the part is gone, the next call brings it whole"
