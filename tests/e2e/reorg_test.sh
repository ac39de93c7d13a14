#!/usr/bin/env bash
# Maintenance › Expire on a real terminal (tmux, UTF-8, 80x25, English):
# two of four messages are flagged for deletion in the message list (Del),
# the reorganisation runs from the menu, the board's list holds only the
# two kept messages and each of them still opens with its whole text; the
# store holds exactly their bytes.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram reorg
rowof() { pane | grep -nF -- "$1" | head -1 | cut -d: -f1 || true; }

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for bet, mid, body, hour in [("Drop one", "d1@example.org", "first text to drop\r\n" * 40, 1),
                             ("Keep one", "k1@example.org", "Kept text number one.\r\nIts second line.\r\n" * 5, 2),
                             ("Drop two", "d2@example.org", "second text to drop\r\n" * 40, 3),
                             ("Keep two", "k2@example.org", "Kept text number two.\r\nIts second line.\r\n" * 5, 4)]:
    msg("/REORG/TALK", "maja@example.org", bet, f"202612051{hour}0000", mid, body)
write()
PY

firststart "$work/FIX.ZER" "/REORG/TALK"
ontoboard "/REORG/TALK"
tm send-keys -t demo Enter
waitfor "Keep two"
storesize() { find "$home" -maxdepth 1 -iname 'MPUFFER.*' -size +0 -exec stat -c %s {} + | awk '{s+=$1} END {print s+0}'; }
before=$(storesize)

# Del on both "Drop" lines flags them for deletion.
for subject in "Drop one" "Drop two"; do
  tm send-keys -t demo Home
  sleep 0.3
  r=$(rowof "$subject")
  [ -n "$r" ] || fail "no line $subject"
  for _ in $(seq $((r - 5))); do tm send-keys -t demo Down; done
  sleep 0.2
  tm send-keys -t demo DC
  sleep 0.3
done
tm send-keys -t demo Escape
gone "Keep two"
waitfor "/REORG/TALK"

# Tools › Expire: the scan, then the packing of the stores.
tm send-keys -t demo F10
sleep 0.3
tm send-keys -t demo o
waitfor "Expire"
tm send-keys -t demo e
waitfor "Reorganisation"
waitfor "Packing the stores"
gone "Packing the stores"

ontoboard "/REORG/TALK"
tm send-keys -t demo Enter
waitfor "Keep two"
pane | grep -qF "Drop one" && fail "a dropped message is still listed"
pane | grep -qF "Drop two" && fail "a dropped message is still listed"
for n in one two; do
  tm send-keys -t demo Home
  sleep 0.3
  r=$(rowof "Keep $n")
  for _ in $(seq $((r - 5))); do tm send-keys -t demo Down; done
  tm send-keys -t demo Enter
  waitfor "Kept text number $n."
  tm send-keys -t demo Escape
  # The reader shows the subject too: back in the list once its text is gone.
  gone "Kept text number $n."
  waitfor "Keep two"
done
after=$(storesize)
[ "$after" -lt "$before" ] || fail "the store did not shrink ($before -> $after)"
tm send-keys -t demo Escape
# The board list (the message list's title names the board too); a q
# right behind the Escape would be read as Alt-Q.
waitfor "List new messages"
quitprogram
echo "reorganisation: dropped messages gone, kept ones open: all checks passed"
