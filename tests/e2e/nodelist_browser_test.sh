#!/usr/bin/env bash
# The nodelist browser on a real terminal (tmux, 80x25, English): a Fido
# server 2:5020/999 and a nodelist with three nodes of net 5020. Fido,
# Nodelists, Browser: the filter takes the sysop "tester" (any case); the
# list shows the node, Enter on it offers the three choices, "File
# request" opens the request dialog with the node already confirmed; a
# file typed there lands in REQUEST.DAT. Then Fido, Nodelists, Search
# shows the node typed by address.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram nodebrowser
home="$work/home"
mkdir -p "$home"

firstservertypestart Fido 2:5020/999 "Max Muster"

mkdir -p "$home/FIDO"
printf ';A test nodelist\r\nZone,2,Europe,Somewhere,Coordinator,00-00,300,CM\r\nHost,5020,Net_5020,Moscow,Host,7-095-1,9600,CM\r\n,999,Binkd_Test,Loopback,Tester,7-095-2,9600,CM,XA\r\n,998,Other_Box,Moscow,Somebody_Else,7-095-3,300\r\n' > "$home/FIDO/NODELIST.045"
printf 'Listfile=NODELIST.###\r\nNumber=45\r\nDoDiff=N\r\nFormat=1\r\n\r\n' > "$home/FIDO/NODELST.CFG"

nodeliststart "$home" "$DUNRIK_BIN"

# Fido, Nodelists, Browser: the filter dialog.
tm send-keys -t demo F10 f
waitfor "Nodelists"
tm send-keys -t demo n
waitfor "Browser"
tm send-keys -t demo b
waitfor "Nodelist browser"
tm send-keys -t demo -l "tester"
for i in $(seq 9); do tm send-keys -t demo Enter; sleep 0.05; done
waitfor "Binkd Test, Loopback"
pane | grep -q "Other Box" && fail "a node that does not pass is listed"
pane | grep -q "2:5020/999" || fail "the address column"
# The detail rows show the node under the bar.
waitfor "CM,XA"
tm send-keys -t demo Enter
waitfor "File request"
pane | grep -q "Tester @ 2:5020/999" || fail "the choice box"
tm send-keys -t demo f
waitfor "Files"
pane | grep -q "Binkd Test, Loopback" || fail "the request dialog's node"
tm send-keys -t demo -l "ALPHA.ZIP"
tm send-keys -t demo Enter
sleep 0.3
tm send-keys -t demo Enter
for i in $(seq 50); do grep -q "ALPHA" "$home/REQUEST.DAT" 2>/dev/null && break; sleep 0.1; done
[ "$(cat "$home/REQUEST.DAT")" = "$(printf '2:5020/999\r\nALPHA.ZIP\r\n\r')" ] || { od -c "$home/REQUEST.DAT" | head; fail "REQUEST.DAT"; }
gone "Files"

# Fido, Nodelists, Search: the lookup box by address.
tm send-keys -t demo F10 f
waitfor "Nodelists"
tm send-keys -t demo n
waitfor "Search"
tm send-keys -t demo a
waitfor "Nodelist lookup"
tm send-keys -t demo -l "2:5020/998"
tm send-keys -t demo Enter
waitfor "Somebody Else"
pane | grep -q "NODELIST.045" || fail "the list of the entry"
tm send-keys -t demo Escape
gone "Nodelist lookup"
quitprogram
echo "nodelist browser: filter, pick, file request with the node, lookup box: all checks passed"
