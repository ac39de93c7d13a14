#!/usr/bin/env bash
# A change of the terminal's size is never a key (tmux, UTF-8): it lays
# out what is open at the new size and changes no text. In the notepad's
# editor (the whole screen) two changes leave the text as typed and the
# editor drawn whole at each size, nothing of the board list under it; a
# change while the subject box of an answer is open, and another while its
# text is written, leave the sent text as typed, with the header rows over
# the editor at the new width; a change while the password question is
# open puts nothing into the password fields that follow. An editor that a
# key opens over a dialog whose windows moved at a change of size (Alt-E
# over the discard question of the search form, after one change and
# after a change there and back) is laid out whole at the size of then,
# shows what is typed, and saves it.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram resizeeditor
row() { pane | sed -n "$1p"; }
# editorwhole COLS LINES TOP: the editor fills the screen from row TOP: its
# status line there, nothing anywhere of the board list's frame, which the
# change of size built at the new size under it (its separators run the
# full width, its key bar is the last row).
editorwhole() {
  local i
  for i in $(seq 100); do
    [ "$(tm display -p -t demo '#{window_width}x#{window_height}')" = "$1x$2" ] &&
      ! pane | grep -q "▄▄▄\|▀▀▀\|F1-Help" && break
    sleep 0.1
  done
  sleep 0.3
  row "$3" | grep -q "^ Ln " || fail "$1x$2: no status line in row $3"
  pane | grep -q "▄▄▄\|▀▀▀\|F1-Help" && fail "$1x$2: the board list's frame shows through the editor"
  return 0
}

greetingfixture "$work/FIX.ZER"
firststart "$work/FIX.ZER" "/DUNRIK/TALK"

# The notepad (Alt-T) over the whole screen.
tm send-keys -t demo M-t
waitfor " Ln "
tm send-keys -t demo -l "A"
waitfor "A·"
tm resize-window -t demo -x 100 -y 30
editorwhole 100 30 1
tm send-keys -t demo -l "B"
waitfor "AB·"
tm resize-window -t demo -x 80 -y 25
editorwhole 80 25 1
tm send-keys -t demo -l "C"
waitfor "ABC·"
tm send-keys -t demo Escape
gone "ABC·"
waitfor "/DUNRIK/TALK"
for i in $(seq 50); do [ -s "$home/NOTEPAD" ] && break; sleep 0.1; done
[ "$(cat "$home/NOTEPAD")" = "$(printf 'ABC\r')" ] || fail "NOTEPAD holds: $(cat -A "$home/NOTEPAD")"

# An answer: the size changes while the subject box is open, and again
# while the text is written.
intoboard "/DUNRIK/TALK" "Greeting"
tm send-keys -t demo b
waitfor "Re: Greeting"
tm resize-window -t demo -x 100 -y 30
sleep 0.5
tm send-keys -t demo Enter
waitfor "Subject: Re: Greeting"
tm send-keys -t demo -l "Body"
waitfor "Body·"
tm resize-window -t demo -x 132 -y 43
editorwhole 132 43 3
row 2 | grep -q "Subject: Re: Greeting" || fail "the subject row is gone"
tm send-keys -t demo -l "Text"
waitfor "BodyText·"
tm resize-window -t demo -x 80 -y 25
editorwhole 80 25 3
savesend
buf=$(outbuffer)
[ -n "$buf" ] || fail "no outgoing buffer"
grep -qaF "BET: Re: Greeting" "$buf" || fail "the buffer lacks the answer"
python3 - "$buf" <<'PY' || fail "the text is not as typed"
import sys
data = open(sys.argv[1], "rb").read()
body = data[data.index(b"\r\n\r\n", data.index(b"BET: Re: Greeting")) + 4:]
if not body.startswith(b"BodyText"):
    sys.exit("the text begins %r" % body[:20])
PY
tm send-keys -t demo Escape
waitfor "List new messages"

# The password question: the size changes while it is open; both
# entries of the new password then agree.
tm send-keys -t demo F10 c
waitfor "Options.."
tm send-keys -t demo o
waitfor "Password"
tm send-keys -t demo p
waitfor "press a key"
tm send-keys -t demo Enter
waitfor "Which password"
tm resize-window -t demo -x 100 -y 30
sleep 0.5
tm send-keys -t demo Enter
waitfor "main password (new)"
tm send-keys -t demo -l "secret"
tm send-keys -t demo Enter
waitfor "Repeat"
tm send-keys -t demo -l "secret"
tm send-keys -t demo Enter
waitfor "Password stored."
tm send-keys -t demo Enter
gone "Password stored."
tm resize-window -t demo -x 80 -y 25
sleep 0.5
tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo Escape
sleep 0.3

# keyeditor NAME COLS LINES: Alt-E over what is open, a text file NAME
# typed into the editor laid out for COLS x LINES, saved; back to what was
# open.
keyeditor() {
  tm send-keys -t demo M-e
  waitfor "Edit a text file"
  tm send-keys -t demo -l "$work/$1.txt"
  tm send-keys -t demo Enter
  waitfor " Ln "
  editorwhole "$2" "$3" 1
  tm send-keys -t demo -l "$1"
  for i in $(seq 50); do row 2 | grep -q "^$1·" && break; sleep 0.1; done
  row 2 | grep -q "^$1·" || fail "$2x$3: the text typed does not show"
  tm send-keys -t demo Escape
  waitfor "Save it?"
  tm send-keys -t demo s
  gone " Ln "
  [ "$(head -c ${#1} "$work/$1.txt")" = "$1" ] || fail "$1.txt holds: $(cat -A "$work/$1.txt")"
}
menupath s "Full text" f "Search for"
tm send-keys -t demo -l abc
tm resize-window -t demo -x 100 -y 30
sleep 0.5
tm send-keys -t demo Escape
waitfor "Throw away your changes?"
keyeditor once 100 30
waitfor "Throw away your changes?"
tm resize-window -t demo -x 80 -y 25
sleep 0.5
keyeditor back 80 25
waitfor "Throw away your changes?"
tm send-keys -t demo y
gone "Search for"
quitprogram
echo "a change of size types nothing and lays the editor out anew: all checks passed"
