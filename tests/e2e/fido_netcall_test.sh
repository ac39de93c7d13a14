#!/usr/bin/env bash
# A netcall to a Fido server from the menu, on a real terminal (tmux,
# 80x25), against binkd on loopback with a configuration of its own: the
# first server is the Fido node 2:5020/999, its settings get binkp over TCP
# (raw IP) to binkd's port, the point number and the password; a netmail
# waits in its outgoing buffer and a packet of crashmail's making waits at
# binkd for the point. Netcall, Single calls it: the "Fidomailer" window
# shows, binkd receives our packet in an ARCmail bundle, the buffer is gone and the echomail of
# the received packet is imported (its board is listed); no log holds the
# password.
set -euo pipefail

[ -x /usr/sbin/binkd ] || { echo "binkd not installed: skipped"; exit 0; }
command -v crashwrite >/dev/null || { echo "crashmail not installed: skipped"; exit 0; }
command -v unzip >/dev/null || { echo "unzip not installed: skipped"; exit 0; }
. "$(dirname "$0")/tmux_program.sh"
tmuxprogram fidonetcall
home="$work/home"
mkdir -p "$home"

# binkd: node 2:5020/999 with the point 2:5020/999.1 (password "secret").
node="$work/node"
mkdir -p "$node/in" "$node/inunsec" "$node/tmp" "$node/outb" "$node/obox"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$node/binkd.cfg" <<CFG
domain fidonet $node/outb 2
address 2:5020/999@fidonet
sysname "Binkd Test"
location "Loopback"
sysop "Tester"
nodeinfo 115200,TCP,BINKP
iport $port
oport $port
listen 127.0.0.1
timeout 20s
pid-file $node/binkd.pid
log $node/binkd.log
loglevel 7
conlog 0
inbound $node/in
inbound-nonsecure $node/inunsec
temp-inbound $node/tmp
node 2:5020/999.1@fidonet - secret i $node/obox
CFG
setsid /usr/sbin/binkd -s -q "$node/binkd.cfg" > "$node/binkd.out" 2>&1 < /dev/null &
binkdpid=$!
trap 'kill -- -$binkdpid 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
for i in $(seq 100); do grep -q ":$(printf '%04X' "$port") .* 0A " /proc/net/tcp 2>/dev/null && break; sleep 0.1; done

# The packet waiting for us: an echomail in GER.TEST.
mkdir -p "$work/cw"
printf 'Greetings from the node\n' > "$work/cw/text.txt"
(cd "$work/cw" && crashwrite DIR "$node/obox" FROMNAME 'Karl Klammer' FROMADDR 2:5020/999 TONAME All \
  SUBJECT 'Echo from the node' AREA GER.TEST TEXT text.txt PKTTOADDR 2:5020/999.1 > /dev/null)
ls "$node/obox" | grep -qi '\.pkt$' || { echo "crashwrite wrote no packet"; exit 1; }

# The first start: a Fido server "2:5020/999" for the user "Max Muster".
firstservertypestart Fido 2:5020/999 "Max Muster"

bfg=$(ls "$home" | grep -i '\.bfg$' | head -1)
[ -n "$bfg" ] || { echo "no server file"; ls "$home"; exit 1; }
base="${bfg%.*}"
sed -i -e 's/^Pointname=.*/Pointname=1/' -e 's/^Passwort=.*/Passwort=secret/' -e 's/^Fido4Dadr=.*/Fido4Dadr=J/' \
  -e 's/^Netcall-Mode=.*/Netcall-Mode=2/' -e 's/^IP-Host=.*/IP-Host=127.0.0.1/' -e "s/^IP-Port=.*/IP-Port=$port/" \
  -e 's/^DownArc=.*/DownArc=unzip -o -q $DOWNFILE/' -e 's/^UpArc=.*/UpArc=zip -q $UPFILE $PUFFER/' -e 's/^ConnWait=.*/ConnWait=10/' "$home/$bfg"
for key in Netcall-Mode IP-Host IP-Port Fido4Dadr; do
  grep -q "^$key=" "$home/$bfg" || echo "$key=$(case $key in Netcall-Mode) echo 2;; IP-Host) echo 127.0.0.1;; IP-Port) echo "$port";; Fido4Dadr) echo J;; esac)" >> "$home/$bfg"
done
# A netmail to the node's sysop in the outgoing buffer.
printf 'EMP: Tester@2:5020/999\r\nABS: Max Muster@2:5020/999.1 (Max Muster)\r\nBET: Netmail to the node\r\nEDA: 20261210120000W+0\r\nMID: 2:5020/999.1 e2e00001\r\nLEN: 7\r\n\r\nHello\r\n' > "$home/$base.PP"

# A nodelist (crash calls need one); the program indexes it at its start.
mkdir -p "$home/FIDO"
printf 'Zone,2,Europe,Somewhere,Coordinator,00-00,300,CM\r\nHost,5020,Net_5020,Moscow,Host,7-095-1,9600,CM\r\n,999,Binkd_Test,Loopback,Tester,7-095-2,9600,CM,XA\r\n' > "$home/FIDO/NODELIST.045"
printf 'Listfile=NODELIST.###\r\nNumber=45\r\nDoDiff=N\r\nFormat=1\r\n\r\n' > "$home/FIDO/NODELST.CFG"

# Netcall, Single: the only server is called at once.
netcallsingle
# Our packet arrives in an ARCmail bundle (the server's packer is zip).
bundle() { ls "$node/in" | grep -Ei '^[0-9a-f]{8}\.(mo|tu|we|th|fr|sa|su)1$' | head -1; }
for i in $(seq 300); do [ -n "$(bundle)" ] && break; sleep 0.1; done
[ -n "$(bundle)" ] || { echo "binkd received no bundle"; ls "$node/in"; cat "$node/binkd.log"; exit 1; }
# binkd may still be writing the bundle when its name shows; the same
# bundle is checked once it holds the packet.
withpkt=""
for i in $(seq 100); do
  b=$(bundle)
  if [ -n "$b" ] && unzip -l "$node/in/$b" 2>/dev/null | grep -qi '\.pkt$'; then withpkt=$b; break; fi
  sleep 0.1
done
[ -n "$withpkt" ] || { echo "no packet in the bundle"; ls -l "$node/in"; exit 1; }
waitfor "GER.TEST"
ls "$home" | grep -qi "^$base\.pp$" && { echo "the outgoing buffer was left"; exit 1; }
ls "$node/obox" | grep -qi '\.pkt$' && { echo "binkd did not send its packet"; exit 1; }
grep -q "NETCALL " "$home/TIMING.DAT" || { echo "the call was not recorded"; exit 1; }
if grep -rq secret "$home/LOG" "$work/debug.txt" 2>/dev/null; then echo "the password reached a log"; exit 1; fi

# Fido, Request, Crash without a target: the pick list of the nodes with
# pending work (a crash wish and requests asked for once, and plain
# requests), then the address dialog; Esc there calls nobody.
for i in $(seq 300); do [ -f "$home/FIDO/NODELIST.IDX" ] && break; sleep 0.1; done
[ -f "$home/FIDO/NODELIST.IDX" ] || { echo "no nodelist index"; exit 1; }
printf '2:240/5\r\n\xaecrash\xaf\r\n>FILES.ZIP\r\nNEW.TXT\r\n\r\n1:2/3\r\nHELLO.TXT\r\n\r\n' > "$home/REQUEST.DAT"
tm send-keys -t demo F10
tm send-keys -t demo f
waitfor "Request"
tm send-keys -t demo r
waitfor "Crash"
tm send-keys -t demo c
waitfor "Crash call"
waitfor " Cr  2:240/5"
waitfor "  R  1:2/3"
waitfor " --  marked nodes"
waitfor "FILES.ZIP NEW.TXT"
tm send-keys -t demo End
waitfor " --  all nodes"
tm send-keys -t demo Up
tm send-keys -t demo Enter
waitfor "Address"
tm send-keys -t demo Escape
gone "Crash call"
quitprogram
grep -q "Fido Exception" "$work/debug.txt" || { echo "the cancelled crash call went on"; exit 1; }
echo "Fido netcall from the menu against binkd: all checks passed"
