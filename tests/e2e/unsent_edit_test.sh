#!/usr/bin/env bash
# Changing an unsent message with attachments, twice, on a real terminal
# (tmux, UTF-8, 80x25, English): a board message with umlauts in its text
# and four attached files is sent; Message > Unsent > Edit opens the editor
# on its text, shown with its umlauts; a line is added and the message sent
# again; the same once more on the new copy. The outgoing buffer, converted
# by `dunrik Torvik -zu`, then holds one multipart article whose text has
# both added lines and whose four files Python's email package returns
# byte for byte.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram unsentedit

greetingfixture "$work/FIX.ZER"
python3 - "$work" <<'PY'
import sys
d = sys.argv[1]
open(d + "/one.bin", "wb").write(bytes(range(256)) * 4)
open(d + "/two.txt", "wb").write(b"plain lines\nof a file\n")
open(d + "/three.bin", "wb").write(b"\x00\x01\x02 three \xff" * 50)
open(d + "/four.txt", "wb").write("Stra\u00dfe und Gr\u00fc\u00dfe\r\n".encode("latin-1"))
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"
ontoboard "/DUNRIK/TALK"
writetodialog "Board message" "Four files" "Schöne Grüße"

attachfile() {
  tm send-keys -t demo a f
  waitfor "Attach file"
  tm send-keys -t demo -l "$work/$1"
  tm send-keys -t demo Enter
  waitfor "$1"
}
tm send-keys -t demo t
waitfor "(text)"
for f in one.bin two.txt three.bin four.txt; do attachfile "$f"; done
tm send-keys -t demo n
waitfor "Recipient"
tm send-keys -t demo S
gone "Recipient"

# edit LINE: Message > Unsent > Edit on the newest message of the board;
# the editor must show the text with its umlauts; LINE is added at its end
# and the message sent again.
edit() {
  unsentmenu e
  waitfor "Subject: Four files"
  waitfor "Schöne Grüße"
  pane | grep -qF "Σ" && fail "the text reaches the editor undecoded"
  tm send-keys -t demo C-End
  tm send-keys -t demo Enter
  tm send-keys -t demo -l "$1"
  tm send-keys -t demo Escape
  waitfor "Save it?"
  tm send-keys -t demo s
  waitfor "Recipient"
  tm send-keys -t demo S
  gone "Recipient"
}

tm send-keys -t demo Enter
waitfor "Four files"
edit "Added once."
waitfor "Four files"
edit "Added twice."
waitfor "Four files"

buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer"
[ "$(grep -ac '^BET: Four files' "$buf")" = 1 ] || fail "not one message in the buffer"
torvikzu "$buf"

zbuffer "$work" <<'PY'
import sys
from spool import mails
d = sys.argv[1]
mails = mails(d + "/spool", "Four files")
if len(mails) != 1:
    sys.exit("FAIL: %d articles with the subject" % len(mails))
m = mails[0]
if m.get_content_type() != "multipart/mixed" or m.defects:
    sys.exit("FAIL: not a sound multipart: %s %s" % (m.get_content_type(), m.defects))
parts = list(m.iter_parts())
names = [p.get_filename() for p in parts]
if names != [None, "one.bin", "two.txt", "three.bin", "four.txt"]:
    sys.exit("FAIL: parts %s" % [(p.get_content_type(), p.get_filename()) for p in parts])
text = parts[0].get_content().replace("\r\n", "\n")
if not text.startswith("Schöne Grüße") or not 0 < text.find("Added once.") < text.find("Added twice."):
    sys.exit("FAIL: text part %r" % text)
for p in parts[1:]:
    want = open(d + "/" + p.get_filename(), "rb").read()
    got = p.get_payload(decode=True)
    if p.get_content_type() == "text/plain":
        got = got.replace(b"\r\n", b"\n")
        want = want.replace(b"\r\n", b"\n")
        cs = p.get_content_charset() or "us-ascii"
        if cs not in ("iso-8859-1", "us-ascii"):
            got = got.decode(cs).encode("latin-1")
    if got != want:
        sys.exit("FAIL: %s differs: %r" % (p.get_filename(), got[:60]))
print("OK")
PY
tm send-keys -t demo Escape
sleep 0.3
quitprogram
echo "editing an unsent message with attachments twice: all checks passed"
