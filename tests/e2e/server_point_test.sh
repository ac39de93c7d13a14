#!/usr/bin/env bash
# The point data of an RFC/UUCP server on a real terminal (tmux, 80x25):
# Edit, Servers, Edit, Point opens the form with the UUCP protocols.
# Protocol g off and G (after off) on again is stored as "Gz"; with every
# protocol off the form refuses to close and says why, and Esc leaves the
# stored protocols as they were.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram serverpoint
firstservertypestart "RFC/UUCP" farend joe
bfg="$home/FAREND.BFG"

# The packers are set to a program every machine has, so that walking
# through the form finds each of them.
for key in UpArc DownArc UnFreeze UnGZIP UnBzip2; do
  sed -i "/^$key=/d" "$bfg"
  printf '%s=sh\r\n' "$key" >> "$bfg"
done

runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
gone "test version"

# The point form: Enter walks the fields; on a modem line t and e, host and
# port are skipped: 17 fields lie before G.
openpoint() {
  tm send-keys -t demo F10 e
  waitfor "Servers"
  tm send-keys -t demo s
  waitfor "Net type"
  tm send-keys -t demo e
  waitfor "Point"
  tm send-keys -t demo p
  waitfor "Protocol G"
  for i in $(seq 17); do tm send-keys -t demo Enter; done
  sleep 0.3
}
openpoint
# G off, g off (the g/G sizes go grey), back to G: on; then Enter to the end.
tm send-keys -t demo N Enter N Up Y
sleep 0.3
for i in $(seq 5); do tm send-keys -t demo Enter; done
gone "Protocol G"
grep -q "^UU-protocols=Gz" "$bfg" || { echo "protocols not stored"; cat "$bfg"; pane; exit 1; }

# Every protocol off: the form stays and says so.
tm send-keys -t demo Escape
gone "Net type"
openpoint
tm send-keys -t demo N Enter Enter N
sleep 0.3
for i in $(seq 3); do tm send-keys -t demo Enter; done
waitfor "Switch on at least one transfer protocol."
tm send-keys -t demo Enter
gone "Switch on at least one"
pane | grep -q "Protocol G" || { echo "the form closed"; pane; exit 1; }
discardform
gone "Protocol G"
grep -q "^UU-protocols=Gz" "$bfg" || { echo "protocols changed after Esc"; cat "$bfg"; exit 1; }
tm send-keys -t demo Escape
gone "Net type"
quitprogram
echo "server point data: protocols g off and G on stored, all off refused: all checks passed"
