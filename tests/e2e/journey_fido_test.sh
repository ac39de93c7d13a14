#!/usr/bin/env bash
# A Fido point from its first start, on a real terminal (tmux, 80x25),
# against binkd on loopback (a configuration of its own) with crashmail as
# the node's tosser: the first server is the node 2:5020/999 ("Max
# Muster"), its settings get binkp over TCP to binkd's port, the point
# number and the password. A netmail from the boss and an echomail in
# GER.TEST wait at binkd; the first netcall brings them into their boards.
# The point answers both in the browser (the netmail privately to the
# boss, the echomail in its area) and requests a file of the node; the
# second netcall hands binkd the ARCmail bundle and the request, binkd's
# request processor answers with the file. crashmail tosses the bundle's
# packet: the netmail lands in the node's netmail area, the echomail in
# GER.TEST.
set -euo pipefail

[ -x /usr/sbin/binkd ] || { echo "binkd not installed: skipped"; exit 0; }
command -v crashmail >/dev/null && command -v crashwrite >/dev/null || { echo "crashmail not installed: skipped"; exit 0; }
command -v zip >/dev/null && command -v unzip >/dev/null || { echo "zip not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
. "$(dirname "$0")/../transport/binkd_env.sh"
tmuxprogram journeyfido

# binkd: node 2:5020/999 with the point 2:5020/999.1 (password "secret");
# its request processor serves the files of $node/files (SRIF).
node="$work/node"
port=$(binkd_freeport)
binkd_config "$node" "$port" secret 7
mkdir -p "$node/files"
printf 'The node file.\r\n' > "$node/files/NODEFILE.TXT"
cat > "$node/freq.sh" <<'SH'
#!/bin/sh
# A request processor: answers each requested name found in files/.
files=$(dirname "$0")/files
req=$(awk '$1 == "RequestList" { print $2 }' "$1")
resp=$(awk '$1 == "ResponseList" { print $2 }' "$1")
: > "$resp"
tr -d '\r' < "$req" | while read -r name _; do
  f=$(find "$files" -maxdepth 1 -type f -iname "$name" | head -1)
  [ -n "$f" ] && echo "+$f" >> "$resp"
done
exit 0
SH
chmod 755 "$node/freq.sh"
echo "exec \"$node/freq.sh *S\" *.req" >> "$node/binkd.cfg"
binkd_start "$node" || fail "binkd did not start"
trap 'binkd_stop 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# What waits for the point: a netmail from the boss, an echomail.
mkdir -p "$work/cw"
printf 'Welcome to the node, Max.\n' > "$work/cw/net.txt"
printf 'Greetings from the node\n' > "$work/cw/echo.txt"
(cd "$work/cw" && crashwrite DIR "$node/obox" FROMNAME Tester FROMADDR 2:5020/999 TONAME 'Max Muster' \
  TOADDR 2:5020/999.1 SUBJECT 'Netmail from the boss' TEXT net.txt PKTTOADDR 2:5020/999.1 > /dev/null &&
  crashwrite DIR "$node/obox" FROMNAME 'Karl Klammer' FROMADDR 2:5020/999 TONAME All \
  SUBJECT 'Echo from the node' AREA GER.TEST TEXT echo.txt PKTTOADDR 2:5020/999.1 > /dev/null)
[ "$(ls "$node/obox" | grep -ci '\.pkt$')" = 2 ] || fail "crashwrite wrote no packets"

firstservertypestart Fido 2:5020/999 "Max Muster"

# Edit, Servers, Edit: the point number, the password, zip as packer (the
# offered packers are not on this system).
servereditor
tm send-keys -t demo p
waitfor "Point number"
tm send-keys -t demo -l 1  # the first key replaces the number
tm send-keys -t demo Down
formfield secret
tm send-keys -t demo Down Down Down
formfield 'zip -q $UPFILE $PUFFER'; formfield 'unzip -o -q $DOWNFILE'
tm send-keys -t demo C-j
gone "Point number"
tm send-keys -t demo o
gone "Net type"
quitprogram
# The point's nodelist (a request needs the node listed); the program
# indexes it at its next start.
mkdir -p "$home/FIDO"
printf 'Zone,2,Europe,Somewhere,Coordinator,00-00,300,CM\r\nHost,5020,Net_5020,Moscow,Host,7-095-1,9600,CM\r\n,999,Binkd_Test,Loopback,Tester,7-095-2,9600,CM,XA\r\n' > "$home/FIDO/NODELIST.045"
printf 'Listfile=NODELIST.###\r\nNumber=45\r\nDoDiff=N\r\nFormat=1\r\n\r\n' > "$home/FIDO/NODELST.CFG"
bfg=$(ls "$home" | grep -i '\.bfg$' | head -1)
[ -n "$bfg" ] || fail "no server file"
base="${bfg%.*}"
setkey() {  # setkey KEY VALUE: in the server's settings
  if grep -q "^$1=" "$home/$bfg"; then sed -i "s|^$1=.*|$1=$2|" "$home/$bfg"
  else printf '%s=%s\r\n' "$1" "$2" >> "$home/$bfg"; fi
}
setkey Fido4Dadr J
setkey Netcall-Mode 2
setkey IP-Host 127.0.0.1
setkey IP-Port "$port"
setkey ConnWait 10

# fidoanswer SUBJECT TEXT: "b" on the message under the cursor; the
# subject box offers SUBJECT and the addressee's name (Enter takes both),
# the editor gets TEXT; the send dialog sends it.
fidoanswer() {
  tm send-keys -t demo b
  waitfor "$1"
  tm send-keys -t demo Enter
  sleep 0.3
  pane | grep -q "Subject: $1" || tm send-keys -t demo Enter
  waitfor "Subject: $1"
  tm send-keys -t demo -l "$2"
  tm send-keys -t demo Escape
  waitfor "Save it?"
  tm send-keys -t demo s
  waitfor "Recipient"
  tm send-keys -t demo S
  gone "Recipient"
}

# The first netcall: the netmail and the echomail arrive.
netcallsingle
for i in $(seq 600); do ls "$node/obox" | grep -qi '\.pkt$' || break; sleep 0.1; done
ls "$node/obox" | grep -qi '\.pkt$' && { cat "$node/binkd.log"; fail "binkd did not send its packets"; }
waitfor "Netcalls"
tm send-keys -t demo Escape
waitfor "GER.TEST"

# The echomail reply: in GER.TEST, "b" on the message.
intoboard "GER.TEST" "Echo from the node"
fidoanswer "Re: Echo from the node" "An echo reply from the point."
tm send-keys -t demo Escape
sleep 0.5

# The netmail to the boss: in the private board, "b" on his netmail.
priv=$(pane | grep -oE "/Max[^ ]*" | head -1 || true)
[ -n "$priv" ] || fail "no private board"
intoboard "$priv" "Netmail from the boss"
fidoanswer "Re: Netmail from the boss" "A netmail to the boss."
tm send-keys -t demo Escape
sleep 0.5

# The file request: Fido, Request, Request; the node, the file's name.
for i in $(seq 300); do [ -f "$home/FIDO/NODELIST.IDX" ] && break; sleep 0.1; done
[ -f "$home/FIDO/NODELIST.IDX" ] || fail "no nodelist index"
tm send-keys -t demo F10 f
waitfor "File lists.."
tm send-keys -t demo r
waitfor "Crash"
tm send-keys -t demo r
waitfor "File request"
tm send-keys -t demo Enter
waitfor "Binkd Test, Loopback"
waitfor "Files"
tm send-keys -t demo -l "NODEFILE.TXT"
tm send-keys -t demo Enter
sleep 0.3
tm send-keys -t demo Enter
for i in $(seq 50); do grep -q "NODEFILE" "$home/REQUEST.DAT" 2>/dev/null && break; sleep 0.1; done
grep -q "NODEFILE.TXT" "$home/REQUEST.DAT" || fail "REQUEST.DAT lacks the request"
gone "File request"

# The second netcall: the bundle and the request go out, the file comes.
tm send-keys -t demo F10
tm send-keys -t demo t
waitfor "Single"
tm send-keys -t demo s
bundle() { ls "$node/in" | grep -Ei '^[0-9a-f]{8}\.(mo|tu|we|th|fr|sa|su)[0-9a-z]$' | head -1; }
for i in $(seq 600); do [ -n "$(bundle)" ] && break; sleep 0.1; done
[ -n "$(bundle)" ] || { cat "$node/binkd.log"; fail "binkd received no bundle"; }
got() { find "$home" -iname NODEFILE.TXT | head -1; }
for i in $(seq 600); do [ -n "$(got)" ] && break; sleep 0.1; done
[ -n "$(got)" ] || { cat "$node/binkd.log"; fail "the requested file did not arrive"; }
# The file is found as soon as its name shows; under load the call may
# still be moving it into place: whole within the wait, or it differs.
for i in $(seq 100); do cmp -s "$(got)" "$node/files/NODEFILE.TXT" && break; sleep 0.1; done
cmp -s "$(got)" "$node/files/NODEFILE.TXT" || fail "the requested file differs"
waitfor "Netcalls"
for i in $(seq 100); do ls "$home" | grep -qi "^$base\.pp$" || break; sleep 0.1; done
ls "$home" | grep -qi "^$base\.pp$" && fail "the outgoing buffer was left"
if grep -rq secret "$home/LOG" "$work/debug.txt" 2>/dev/null; then fail "the password reached a log"; fi
quitprogram

# crashmail tosses what binkd received: the netmail to the boss into the
# netmail area, the reply into GER.TEST.
cm="$work/cm/"
mkdir -p "$cm"{inb,outb,tmp,pkt,msg/netmail,msg/bad,msg/gertest}
cat > "$cm/crashmail.prefs" <<EOF
SYSOP "Tester"
LOGFILE "${cm}crashmail.log"
LOGLEVEL 6
DUPEFILE "${cm}dupes" 200
DUPEMODE BAD
DEFAULTZONE 2
INBOUND "${cm}inb"
OUTBOUND "${cm}outb"
TEMPDIR "${cm}tmp"
CREATEPKTDIR "${cm}tmp"
PACKETDIR "${cm}pkt"
STATSFILE "${cm}stats"
AKA 2:5020/999.0
DOMAIN "FidoNet"
NODE 2:5020/999.1 "" ""
NETMAIL "NETMAIL" 2:5020/999.0 MSG "${cm}msg/netmail"
AREA "BAD" 2:5020/999.0 MSG "${cm}msg/bad"
AREA "GER.TEST" 2:5020/999.0 MSG "${cm}msg/gertest"
EXPORT 2:5020/999.1
EOF
(cd "$cm/inb" && unzip -o -q "$node/in/$(bundle)")
(cd "$cm" && timeout 60 crashmail TOSS SETTINGS "${cm}crashmail.prefs" > toss.out 2>&1) || { cat "$cm/toss.out"; fail "crashmail failed"; }
msgs() {  # msgs DIR: "to|subject|text" of every stored message
  python3 - "$1" <<'PY'
import glob, sys
for f in sorted(glob.glob(sys.argv[1] + "/*.msg")):
    s = open(f, "rb").read()
    c = lambda a, n: s[a:a + n].split(b"\0")[0].decode("latin-1")
    text = s[190:].split(b"\0")[0].decode("latin-1")
    print(c(36, 36) + "|" + c(72, 72) + "|" + repr(text))
PY
}
msgs "$cm/msg/netmail" > "$work/netmail.out"
msgs "$cm/msg/gertest" > "$work/gertest.out"
grep -q "^Tester|Re: Netmail from the boss|.*A netmail to the boss." "$work/netmail.out" || { cat "$work/netmail.out" "$cm/crashmail.log"; fail "crashmail: no netmail to the boss"; }
grep -q "^Karl Klammer|Re: Echo from the node|.*An echo reply from the point." "$work/gertest.out" || { cat "$work/gertest.out" "$cm/crashmail.log"; fail "crashmail: no reply in GER.TEST"; }
[ -z "$(ls "$cm/msg/bad")" ] || { ls "$cm/msg/bad"; cat "$cm/crashmail.log"; fail "crashmail put a message in BAD"; }
[ -z "${KEEP:-}" ] || cp "$work/netmail.out" "$work/gertest.out" "$node/in/$(bundle)" "$KEEP/"
echo "Fido journey: first start, netmail and echomail both ways through binkd and crashmail, a file request answered: all checks passed"
