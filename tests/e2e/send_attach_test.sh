#!/usr/bin/env bash
# Attachments on a real terminal (tmux, UTF-8, 80x25, English): a board
# message written with "b"; in the send dialog "Attach" opens the list,
# where "Add", "File" attaches a binary file by name and "Add", "Text"
# writes a second text in the editor; "End"; "More", "Later" is refused
# with a box (it would keep the text alone), then "S" sends. The outgoing
# buffer, converted by `dunrik Torvik -zu`, holds a multipart article whose
# parts Python's email package returns byte for byte.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram sendattach

zbuffer "$work/FIX.ZER" "$work/blob.bin" <<'PY'
from zbuffer import msg, write
import sys
msg("/DUNRIK/TALK", "maja@example.org", "Greeting", "20261205120000", "g1@example.org", "A first message.\r\n")
write()
open(sys.argv[2], "wb").write(bytes(range(256)) * 3 + b"\x00\r\n\x1a end")
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"

ontoboard "/DUNRIK/TALK"
writetodialog "Board message" "With attachments" "The main text."

# The list: the message text alone, three buttons.
tm send-keys -t demo t
waitfor "(text)"
pane | grep -qF "Delete" && fail "one part: no Delete button"
# attachfile NAME: Add, File, the name.
attachfile() {
  tm send-keys -t demo a f
  waitfor "Attach file"
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Enter
}
# A missing file is refused.
attachfile "$work/nothere.bin"
waitfor "is missing"
tm send-keys -t demo Enter
gone "is missing"
# The binary file.
attachfile "$work/blob.bin"
waitfor "blob.bin"
waitfor "Delete"
# A second text in the editor.
tm send-keys -t demo a
tm send-keys -t demo t
sleep 0.5
tm send-keys -t demo -l "The second text."
tm send-keys -t demo Escape
waitfor "Save it?"
tm send-keys -t demo s
waitfor "Down"
[ "$(pane | grep -cF -- '(text)')" -ge 2 ] || fail "the second text is not listed"
tm send-keys -t demo n
waitfor "Recipient"
# "Later" keeps only one text: refused for a message with attachments.
tm send-keys -t demo m
sleep 0.5
tm send-keys -t demo l
waitfor "cannot be sent later"
tm send-keys -t demo Enter
gone "cannot be sent later"
waitfor "Send"
tm send-keys -t demo S
gone "Recipient"

buf=$(find "$home" -maxdepth 1 -iname '*.PP' | head -1)
[ -n "$buf" ] || fail "no outgoing buffer"
grep -qaF "BET: With attachments" "$buf" || fail "the buffer lacks the message"
torvikzu "$buf"

zbuffer "$work/spool" "$work/blob.bin" <<'PY'
import sys
from spool import mails
spool, blob = sys.argv[1], open(sys.argv[2], "rb").read()
mails = mails(spool, "With attachments")
if len(mails) != 1:
    sys.exit("FAIL: %d articles with the subject" % len(mails))
m = mails[0]
if m.get_content_type() != "multipart/mixed" or m.defects:
    sys.exit("FAIL: not a sound multipart: %s %s" % (m.get_content_type(), m.defects))
parts = list(m.iter_parts())
if len(parts) != 3:
    sys.exit("FAIL: %d parts: %s" % (len(parts), [(p.get_content_type(), p.get_filename()) for p in parts]))
first, binary, second = parts
if not first.get_content().startswith("The main text."):
    sys.exit("FAIL: first part %r" % first.get_content())
if second.get_content().rstrip("\r\n") != "The second text.":
    sys.exit("FAIL: second part %r" % second.get_content())
if binary.get_payload(decode=True) != blob:
    sys.exit("FAIL: the binary part differs")
if binary.get_filename() != "blob.bin":
    sys.exit("FAIL: file name %r" % binary.get_filename())
print("OK")
PY
quitprogram
