#!/usr/bin/env bash
# A choice from a form's F2 list fills the field and keeps the cursor in
# it, on a real terminal (tmux, 80x25, English). First start: F2 on the
# net type, Down three times, Enter takes "ZConnect"; Enter moves to the
# server name, where every typed character arrives. The file-request
# dialog: F2 on the node field lists the nodes with stored file lists;
# Enter takes the node, the dialog goes on by itself (node confirmed, the
# node's file list opened on the files field); two names are marked and
# the request is written.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram formpick
mkdir -p "$work/first"

runprogram "$work/first" "$DUNRIK_BIN"
waitfor "<D>eutsch / <E>nglish ?"
tm send-keys -t demo e
waitfor "RFC/Client"
tm send-keys -t demo F2
waitfor "ZConnect"
for k in Down Down Down; do
  tm send-keys -t demo $k
  sleep 0.1
done
tm send-keys -t demo Enter
waitfor "User name"
tm send-keys -t demo Enter
tm send-keys -t demo -l "zbox"
waitfor "Server name   zbox "
tm send-keys -t demo Enter
tm send-keys -t demo -l "max"
tm send-keys -t demo Enter
gone "Net type"
waitfor "test version"
tm send-keys -t demo Enter
waitfor "F1-Help"
quitprogram
ls "$work/first" | grep -qi '^zbox\.bfg$' || fail "no server ZBOX"

# A Fido server for the request dialog.
firstservertypestart Fido 2:5020/999 "Max Muster"
mkdir -p "$home/FIDO"
printf 'Zone,2,Europe,Somewhere,Coordinator,00-00,300,CM\r\nHost,5020,Net_5020,Moscow,Host,7-095-1,9600,CM\r\n,999,Binkd_Test,Loopback,Tester,7-095-2,9600,CM,XA\r\n' > "$home/FIDO/NODELIST.045"
printf 'Listfile=NODELIST.###\r\nNumber=45\r\nDoDiff=N\r\nFormat=1\r\n\r\n' > "$home/FIDO/NODELST.CFG"
printf '# lists\r\n\r\n2:5020/999=NODE999.FL\r\n' > "$home/FIDO/FILELIST.CFG"
printf 'ALPHA.ZIP   the first file\r\nBETA.ZIP    the second file\r\nGAMMA.ZIP   the third file\r\n' > "$home/FIDO/NODE999.FL"
nodeliststart "$home" "$DUNRIK_BIN"

tm send-keys -t demo F10 f
waitfor "File lists.."
tm send-keys -t demo r
waitfor "Crash"
tm send-keys -t demo r
waitfor "File request"
# F2 on the node field: the nodes with file lists; Enter takes the node
# and the dialog goes on to the node's file list by itself (Space marks
# a line and moves on).
tm send-keys -t demo F2
waitfor "Nodes with file lists"
tm send-keys -t demo Enter
waitfor "GAMMA.ZIP"
tm send-keys -t demo Space Space
sleep 0.3
tm send-keys -t demo Enter
waitfor "ALPHA.ZIP BETA.ZIP"
tm send-keys -t demo Enter
sleep 0.3
tm send-keys -t demo Enter
for i in $(seq 50); do grep -q "BETA" "$home/REQUEST.DAT" 2>/dev/null && break; sleep 0.1; done
[ "$(cat "$home/REQUEST.DAT")" = "$(printf '2:5020/999\r\nALPHA.ZIP BETA.ZIP\r\n\r')" ] || { od -c "$home/REQUEST.DAT" | head; fail "REQUEST.DAT"; }
gone "File request"
quitprogram
echo "form pick: choices keep the field, no key lost, the request dialog goes on after the node pick: all checks passed"
