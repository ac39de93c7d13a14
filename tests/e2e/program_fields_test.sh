#!/usr/bin/env bash
# Program fields on a real terminal (tmux, 80x25): a lister stored in the
# configuration that this system lacks ("Q.EXE") does not keep the user in
# the dialog when it is accepted unchanged; a missing program typed anew
# is refused with error 206.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram programfields

firstserverstart
quitprogram
grep -q "^Lister=" "$home/DUNRIK.CFG" && sed -i 's/^Lister=.*/Lister=Q.EXE\r/' "$home/DUNRIK.CFG" ||
  printf 'Lister=Q.EXE\r\n' >> "$home/DUNRIK.CFG"

runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
gone "test version"
lister() {
  tm send-keys -t demo F10
  sleep 0.3
  tm send-keys -t demo c x l
  waitfor "External lister"
}
# Accepted as it stands: the dialog closes, no error.
lister
pane | grep -q "Q.EXE" || fail "the stored lister is not shown"
tm send-keys -t demo C-j
gone "External lister"
pane | grep -q "Error" && fail "an error was shown"
# A missing program typed anew: error 206, the dialog stays.
lister
tm send-keys -t demo C-y
tm send-keys -t demo -l "R.EXE"
tm send-keys -t demo C-j
waitfor "Error"
tm send-keys -t demo Enter
gone "Error"
pane | grep -q "External lister" || fail "the dialog closed on a missing program"
discardform
gone "External lister"
grep -q "^Lister=Q.EXE" "$home/DUNRIK.CFG" || fail "the stored lister changed"
tm send-keys -t demo Escape Escape
sleep 0.3
quitprogram
echo "program fields: an unchanged field is taken, a missing program typed anew refused"
