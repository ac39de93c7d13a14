#!/usr/bin/env bash
# Search, mark, print and reorganise on a base of 200 messages, on a real
# terminal (tmux, UTF-8, 80x25, English): the printer is set to a file in
# Config > Printer; a full-text search marks the 20 messages holding a
# word; Message > All > Print writes exactly those into the printer file;
# Message > All > Delete flags them; Tools > Expire removes them and
# packs the stores, Tools > Pack the tables. The message table counts 200 before and 180 after,
# a search finds the rest (180) and none of the deleted ones, and a kept
# message still opens with its whole text.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram journeyreorg
# Waits for TEXT at most 60 s (a loaded machine).
waitlong() {
  local i
  for i in $(seq 600); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}
# The record count of the message table (header word at byte 38).
msgcount() {
  local f
  f=$(find "$home" -maxdepth 1 -iname 'MSGS.DB1' | head -1)
  od -An -t d4 -j 38 -N 4 "$f" | tr -d ' '
}

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for board in ("TALK", "NEWS"):
    for n in range(1, 101):
        needle = n % 10 == 0
        subject = f"{board.title()} {n:03d}" + (" pin" if needle else "")
        body = "".join(f"Line {k} of {board} {n:03d}: hay and more hay\r\n" for k in range(1, 8))
        if needle:
            body += "a Needle hides here\r\n"
        msg(f"/J7/{board}", f"user{n}@example.org", subject, f"202612{1 + n // 24:02d}{n % 24:02d}{n % 60:02d}00",
            f"{board}{n}@example.org", body)
write()
PY

firststart "$work/FIX.ZER" "/J7/TALK"
quitprogram
before=$(msgcount)
[ "$before" = 200 ] || fail "the base holds $before messages, not 200"

runprogram "$home" "$DUNRIK_BIN"
waitlong "test version"
tm send-keys -t demo Enter
waitlong "/J7/TALK"

# Config > Printer: the print program field names a file (the port's
# number is appended: print1).
tm send-keys -t demo F10
sleep 0.3
tm send-keys -t demo -l c
waitlong "Printer"
tm send-keys -t demo -l r
waitlong "Page length"
tm send-keys -t demo Down
tm send-keys -t demo Down
sleep 0.2
tm send-keys -t demo C-y
tm send-keys -t demo -l "$work/print"
tm send-keys -t demo C-Enter
gone "Page length"

search() {
  tm send-keys -t demo F10
  sleep 0.3
  tm send-keys -t demo -l s
  waitlong "Full text"
  tm send-keys -t demo -l f
  waitlong "Search for"
  tm send-keys -t demo End
  for i in $(seq 12); do tm send-keys -t demo BSpace; done
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Enter Enter Enter
}
# Message > All > ITEM in the list of marked messages.
allmessages() {
  tm send-keys -t demo F10
  sleep 0.3
  tm send-keys -t demo -l m
  waitlong "Forward"
  tm send-keys -t demo -l a
  waitlong "Unread"
  tm send-keys -t demo -l "$1"
}

search hay
waitlong "Marked messages: 200"
tm send-keys -t demo Escape
gone "Marked messages"

search needle
waitlong "Marked messages: 20"
allmessages p
waitlong "Each message on a new page"
tm send-keys -t demo -l n
for i in $(seq 600); do
  [ -s "$work/print1" ] && ! pane | grep -qF "Processing message" && break
  sleep 0.1
done
[ -s "$work/print1" ] || fail "nothing printed"
allmessages d
sleep 0.5
tm send-keys -t demo Escape
gone "Marked messages"

subjects=$(grep -cE '^Subject +: ' "$work/print1" || true)
printed=$(grep -cE '^Subject +: (Talk|News) [0-9]{3} pin' "$work/print1" || true)
[ "$subjects" = 20 ] && [ "$printed" = 20 ] || { head -40 "$work/print1"; fail "printed $subjects messages, $printed of them marked"; }

# Tools > Expire: the scan, then the packing of the stores.
tm send-keys -t demo F10
sleep 0.3
tm send-keys -t demo -l o
waitlong "Expire"
tm send-keys -t demo -l e
waitlong "Packing the stores"
for i in $(seq 600); do pane | grep -qF "Packing the stores" || break; sleep 0.1; done
# Tools > Pack: the tables lose their free slots; the run is recorded
# in TIMING.DAT when it is done.
size=$(stat -c %s "$(find "$home" -maxdepth 1 -iname 'MSGS.DB1')")
tm send-keys -t demo F10
sleep 0.3
tm send-keys -t demo -l o
waitlong "Expire"
tm send-keys -t demo -l p
for i in $(seq 600); do
  grep -qs PACK "$(find "$home" -maxdepth 1 -iname 'TIMING.DAT' | head -1)" && break
  sleep 0.1
done
grep -qs PACK "$(find "$home" -maxdepth 1 -iname 'TIMING.DAT' | head -1)" || fail "the packing did not end"
packed=$(stat -c %s "$(find "$home" -maxdepth 1 -iname 'MSGS.DB1')")
[ "$packed" -lt "$size" ] || fail "the message table did not shrink ($size -> $packed)"

search needle
waitlong "Nothing found."
tm send-keys -t demo Enter
gone "Nothing found."
search hay
waitlong "Marked messages: 180"
# A kept message opens with its whole text.
tm send-keys -t demo Enter
waitlong "Line 7 of"
tm send-keys -t demo Escape
waitlong "Marked messages: 180"
tm send-keys -t demo Escape
gone "Marked messages"
quitprogram
after=$(msgcount)
[ "$after" = 180 ] || fail "the base holds $after messages after the reorganisation, not 180"
echo "journey search, mark, print, reorganise: 200 -> 180 messages, 20 printed: all checks passed"
