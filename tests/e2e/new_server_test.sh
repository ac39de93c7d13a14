#!/usr/bin/env bash
# The new-server wizard and a rename on a real terminal (tmux, 80x25):
# Edit, Servers, New, net type Fido, the node address "2:240/5" and a user
# name: the list shows the new server and its private parameter file
# exists. Edit, Names renames it to "2:240/6": the list and the files
# follow.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram newserver

# enterthrough TITLE: Enter through a form's remaining fields until the
# form titled TITLE (or showing it) has gone; the last field ends it.
enterthrough() {
  local i
  for i in 1 2 3 4 5 6 7 8; do
    pane | grep -qF -- "$1" || break
    tm send-keys -t demo Enter
    sleep 0.3
  done
  gone "$1"
}

firstserverstart

tm send-keys -t demo F10 e
waitfor "Servers"
tm send-keys -t demo s
waitfor "Net type"

# New: the chooser proposes the highlighted server's type; Fido is the
# third of the four.
tm send-keys -t demo n
waitfor "New server"
tm send-keys -t demo F2
waitfor "ZConnect"
tm send-keys -t demo Home Down Down Enter
sleep 0.3
tm send-keys -t demo Enter
waitfor "New Fido server"
tm send-keys -t demo -l "2:240/5"
tm send-keys -t demo Enter
tm send-keys -t demo -l "Karl Wolf"
enterthrough "New Fido server"
waitfor "2:240/5"
pane | grep -q "Karl Wolf" || { echo "user not listed"; pane; exit 1; }
[ -f "$home/02400005.BFG" ] || { echo "no parameter file"; ls "$home"; exit 1; }
[ "$(stat -c %a "$home/02400005.BFG")" = 600 ] || { echo "parameter file not private"; exit 1; }

# Edit, Names: the new server sorts first and is under the bar.
tm send-keys -t demo e
waitfor "Names"
tm send-keys -t demo n
waitfor "Node address"
tm send-keys -t demo C-y
tm send-keys -t demo -l "2:240/6"
enterthrough "Node address"
waitfor "2:240/6"
pane | grep -qF "2:240/5" && { echo "old name still listed"; pane; exit 1; }
[ -f "$home/02400006.BFG" ] || { echo "parameter file did not follow"; ls "$home"; exit 1; }
[ ! -e "$home/02400005.BFG" ] || { echo "old parameter file left"; exit 1; }
[ "$(stat -c %a "$home/02400006.BFG")" = 600 ] || { echo "renamed parameter file not private"; exit 1; }
tm send-keys -t demo o
gone "Net type"
quitprogram
echo "new server: wizard, list row, private file, rename with its files: all checks passed"
