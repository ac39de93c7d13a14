#!/usr/bin/env bash
# Reading a message on a real terminal (tmux, UTF-8, 80x25, English):
# Enter on a board shows its messages, Enter on a message shows its text
# in the lister, "W" writes the text to a file in the extract directory,
# Esc goes back to the list and the message's unread mark is gone.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram readmessage
rowof() { pane | grep -nF -- "$1" | head -1 | cut -d: -f1 || true; }
lineof() { pane | grep -F -- "$1" | head -1 || true; }

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("/DUNRIK/TALK", "maja@example.org", "Greeting", "20261205120000", "g1@example.org",
    "Good morning from the reading test.\r\nSecond line of the text.\r\n")
msg("/DUNRIK/TALK", "otto@example.org", "Another", "20261205130000", "g2@example.org", "More text.\r\n")
write()
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"

# The board's messages; the greeting is unread (">" in its line).
tm send-keys -t demo Home
sleep 0.3
talk=$(rowof "/DUNRIK/TALK")
for i in $(seq $((talk - 4))); do tm send-keys -t demo Down; done
tm send-keys -t demo Enter
waitfor "Greeting"
lineof "Greeting" | grep -qF ">" || fail "the greeting is not shown unread"
greet=$(rowof "Greeting")
another=$(rowof "Another")
[ "$greet" -lt "$another" ] || fail "the messages are not in date order"
# To the greeting's line (the list may start on the first unread one).
tm send-keys -t demo Home
sleep 0.3

# Enter shows the text in the lister.
tm send-keys -t demo Enter
waitfor "Good morning from the reading test."
waitfor "Second line of the text."

# "W" asks for a file name; the text goes into the extract directory.
tm send-keys -t demo W
waitfor "Write to file"
tm send-keys -t demo -l "OUT.TXT"
tm send-keys -t demo Enter
for i in $(seq 50); do [ -s "$home/FILES/OUT.TXT" ] && break; sleep 0.1; done
out=$(find "$home" -iname OUT.TXT | head -1)
[ -n "$out" ] || fail "W wrote no file"
grep -qF "Good morning from the reading test." "$out" || fail "the file lacks the text: $(cat "$out")"
grep -qF "Second line of the text." "$out" || fail "the file lacks the second line"
# The box naming the file closes by itself.
gone "The text is in"

# Esc goes back to the list; the greeting is read now.
tm send-keys -t demo Escape
waitfor "Greeting"
gone "Good morning from the reading test."
for i in $(seq 50); do lineof "Greeting" | grep -qF ">" || break; sleep 0.1; done
lineof "Greeting" | grep -qF ">" && fail "the unread mark is still there"
lineof "Another" | grep -qF ">" || fail "the other message lost its unread mark"

tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "reading a message: lister, W to a file, Esc back, unread mark gone: all checks passed"
