#!/usr/bin/env bash
# The lists of the browser on a real terminal (tmux, 80x25, English):
# - the board markers follow the read mode chosen with Alt-L: with "All
#   messages" a board whose messages were all read shows no marker;
# - the key-help line of a message list names its own commands;
# - H on the last line of a message list makes that message the top line;
# - Alt-A in a message list reaches the list's own command, not a menu;
# - Shift-F1 with a "$FILE" program hands the message under the cursor to
#   the program, and on the board list says why it cannot;
# - a message left in the send dialog keeps its text as "lastmsg".
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram browserlistskeys
row() { pane | sed -n "${1}p"; }

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for i in range(1, 31):
    msg("/E2E/TALK", "maja@example.org", f"Talk {i:02d}", f"202612051{i % 10}{i:02d}00", f"t{i}@example.org", f"Text of Talk {i:02d}\r\n")
msg("/E2E/OTHER", "maja@example.org", "Other one", "20261205110100", "o1@example.org", "Text of Other one\r\n")
write()
PY

firststart "$work/FIX.ZER" "/E2E/OTHER"
waitfor "/E2E/TALK"

# Read the only message of /E2E/OTHER, then all messages: no marker.
ontoboard "/E2E/OTHER"
tm send-keys -t demo Enter
waitfor "Other one"
tm send-keys -t demo Enter
waitfor "Text of Other one"
tm send-keys -t demo Escape
waitfor "Other one"
tm send-keys -t demo Escape
waitfor "/E2E/TALK"
tm send-keys -t demo M-l
waitfor "Unread messages"
tm send-keys -t demo a
gone "Unread messages"
sleep 0.3
line=$(pane | grep -F "/E2E/OTHER" | head -1)
case "$line" in
  "   /E2E/OTHER"*) ;;
  *) fail "read board in mode All: [$line]" ;;
esac
pane | grep -F "/E2E/TALK" | grep -qF "»" || fail "unread board without »"
pane | grep -qE "►|→" && fail "a marker of another read mode"

# The message list: its key-help line; H on the last line.
ontoboard "/E2E/TALK"
tm send-keys -t demo Enter
waitfor "Talk 19"
row 2 | grep -qF "Answer" || fail "key-help line of the message list: $(row 2)"
row 23 | grep -qF "Talk 19" || fail "line 19 is not Talk 19"
for _ in $(seq 18); do tm send-keys -t demo Down; done
sleep 0.3
tm send-keys -t demo h
for _ in $(seq 50); do row 5 | grep -qF "Talk 19" && break; sleep 0.1; done
row 5 | grep -qF "Talk 19" || fail "H on the last line: the top line is not Talk 19"
row 6 | grep -qF "Talk 20" || fail "H on the last line: Talk 20 not on line 2"

# Alt-A: the list's archiving command, no menu bar; Esc leads back to the
# board list.
tm send-keys -t demo M-a
sleep 1
pane | grep -qF "Expire" && fail "Alt-A opened the menu"
for _ in 1 2 3 4; do
  row 2 | grep -qF "b-Write  Textfile" && break
  tm send-keys -t demo Escape
  sleep 0.7
done
row 2 | grep -qF "b-Write  Textfile" || fail "not back in the board list"
waitfor "/E2E/OTHER"

quitprogram

# Shift-F1 runs a program that keeps the file it gets ($FILE).
cfg=$(find "$home" -maxdepth 1 -iname 'DUNRIK.CFG' | head -1)
[ -n "$cfg" ] || fail "no configuration file"
printf 'FKey-Shift1=P Copy~cp $FILE %s/got.txt~300~0~JNNNN\r\n' "$work" >> "$cfg"
runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
waitfor "/E2E/TALK"
tm send-keys -t demo S-F1
waitfor "The program needs a message under the cursor"
[ ! -e "$work/got.txt" ] || fail "the program ran on the board list"
tm send-keys -t demo Escape
gone "The program needs a message under the cursor"
ontoboard "/E2E/TALK"
tm send-keys -t demo Enter
waitfor "Talk 19"
tm send-keys -t demo Down
sleep 0.3
tm send-keys -t demo S-F1
for _ in $(seq 100); do [ -s "$work/got.txt" ] && break; sleep 0.1; done
grep -qF "Talk 02" "$work/got.txt" || { cat "$work/got.txt" 2>/dev/null; fail "the program did not get Talk 02"; }
tm send-keys -t demo Escape
waitfor "/E2E/OTHER"

# A message left in the send dialog keeps its text as "lastmsg".
ontoboard "/E2E/OTHER"
writetodialog "Board message" "Not sent" "Kept for later."
tm send-keys -t demo Escape
gone "Recipient"
last=$(find "$home" -iname lastmsg | head -1)
[ -n "$last" ] || fail "no lastmsg: $(find "$home" -maxdepth 2 | head -40)"
grep -qF "Kept for later." "$last" || { cat "$last"; fail "lastmsg lacks the text"; }
quitprogram
echo "browser lists and keys: all checks passed"
