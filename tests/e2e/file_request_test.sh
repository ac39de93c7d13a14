#!/usr/bin/env bash
# The file-request dialog on a real terminal (tmux, 80x25, English): a Fido
# server 2:5020/999 whose node is in the nodelist and whose file list is
# stored. Fido, Request, Request: the node is confirmed, F2 on the files
# field opens the node's list, two lines are marked and taken, Enter twice
# ends the form: REQUEST.DAT holds the node's block with both names. With
# binkd at hand, Netcall, Single then hands binkd the request file with
# both names.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram filerequest
home="$work/home"
mkdir -p "$home"

havebinkd=no
if [ -x /usr/sbin/binkd ]; then
  havebinkd=yes
  . "$(dirname "$0")/../transport/binkd_env.sh"
  node="$work/node"
  port=$(binkd_freeport)
  binkd_config "$node" "$port" secret 7
  binkd_start "$node"
  trap 'binkd_stop 2>/dev/null || true; tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
fi

firstservertypestart Fido 2:5020/999 "Max Muster"

# The nodelist with the node, and the node's stored file list.
mkdir -p "$home/FIDO"
printf 'Zone,2,Europe,Somewhere,Coordinator,00-00,300,CM\r\nHost,5020,Net_5020,Moscow,Host,7-095-1,9600,CM\r\n,999,Binkd_Test,Loopback,Tester,7-095-2,9600,CM,XA\r\n' > "$home/FIDO/NODELIST.045"
printf 'Listfile=NODELIST.###\r\nNumber=45\r\nDoDiff=N\r\nFormat=1\r\n\r\n' > "$home/FIDO/NODELST.CFG"
printf '# lists\r\n\r\n2:5020/999=NODE999.FL\r\n' > "$home/FIDO/FILELIST.CFG"
printf 'ALPHA.ZIP   the first file\r\n            more about it\r\nBETA.ZIP    the second file\r\nGAMMA.ZIP   the third file\r\n' > "$home/FIDO/NODE999.FL"

if [ $havebinkd = yes ]; then
  bfg=$(ls "$home" | grep -i '\.bfg$' | head -1)
  sed -i -e 's/^Pointname=.*/Pointname=1/' -e 's/^Passwort=.*/Passwort=secret/' -e 's/^Fido4Dadr=.*/Fido4Dadr=J/' \
    -e 's/^Netcall-Mode=.*/Netcall-Mode=2/' -e 's/^IP-Host=.*/IP-Host=127.0.0.1/' -e "s/^IP-Port=.*/IP-Port=$port/" \
    -e 's/^ConnWait=.*/ConnWait=10/' "$home/$bfg"
  for key in Netcall-Mode IP-Host IP-Port Fido4Dadr; do
    grep -q "^$key=" "$home/$bfg" || echo "$key=$(case $key in Netcall-Mode) echo 2;; IP-Host) echo 127.0.0.1;; IP-Port) echo "$port";; Fido4Dadr) echo J;; esac)" >> "$home/$bfg"
  done
fi

nodeliststart "$home" "$DUNRIK_BIN"

# Fido, Request, Request: the node dialog shows the default Fido server.
tm send-keys -t demo F10 f
waitfor "File lists.."
tm send-keys -t demo r
waitfor "Crash"
tm send-keys -t demo r
waitfor "File request"
tm send-keys -t demo Enter
waitfor "Binkd Test, Loopback"
waitfor "Files"
# F2 on the files field: the node's list; mark two lines, take them.
tm send-keys -t demo F2
waitfor "GAMMA.ZIP"
tm send-keys -t demo Space Down Space
sleep 0.3
tm send-keys -t demo Enter
waitfor "ALPHA.ZIP BETA.ZIP"
tm send-keys -t demo Enter
sleep 0.3
tm send-keys -t demo Enter
for i in $(seq 50); do grep -q "BETA" "$home/REQUEST.DAT" 2>/dev/null && break; sleep 0.1; done
[ "$(cat "$home/REQUEST.DAT")" = "$(printf '2:5020/999\r\nALPHA.ZIP BETA.ZIP\r\n\r')" ] || { od -c "$home/REQUEST.DAT" | head; fail "REQUEST.DAT"; }
gone "File request"

if [ $havebinkd = yes ]; then
  # Netcall, Single: binkd receives the request file with both names.
  tm send-keys -t demo F10
  tm send-keys -t demo t
  waitfor "Single"
  tm send-keys -t demo s
  req() { ls "$node/in" "$node/inunsec" 2>/dev/null | grep -i '^139c03e7\.req$' | head -1; }
  for i in $(seq 300); do [ -n "$(req)" ] && break; sleep 0.1; done
  [ -n "$(req)" ] || { cat "$node/binkd.log"; fail "binkd received no request file"; }
  f=$(find "$node/in" "$node/inunsec" -iname 139c03e7.req | head -1)
  [ "$(tr -d '\r' < "$f")" = "$(printf 'ALPHA.ZIP\nBETA.ZIP')" ] || { cat "$f"; fail "the request file"; }
  sleep 1
fi
quitprogram
echo "file request: node list marked in the dialog, REQUEST.DAT written$( [ $havebinkd = yes ] && echo ', request file sent to binkd'): all checks passed"
