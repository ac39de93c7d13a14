#!/usr/bin/env bash
# Characters typed that code page 437 lacks, on a real terminal (tmux,
# UTF-8, 80x25), in English or (argument d) German: in the notepad's
# editor the euro sign and a dash arrive in their near forms "EUR" and
# "-"; a tick, which has none, is refused with a note on the editor's
# status line that names it, and the key typed next counts; a pasted
# Greek word keeps its alpha (code page 437 has it) and the note names
# each letter refused. In a form the note stands on the last row until
# the next key. Esc on the changed form asks before it throws the change
# away: No goes back to the form with what was typed, Yes leaves it as it
# was.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
lang=${1:-e}
tmuxprogram "typedchars$lang"
row() { pane | sed -n "$1p"; }
if [ "$lang" = d ]; then
  w_note="Fehlt in Codepage 437"; w_status=" Ze "; w_general=a; w_quote="Quote-Zeichen"
  w_question="Ihre Änderungen verwerfen?"; w_yes=j; w_no=n; w_password=Passwort
else
  w_note="Not in code page 437"; w_status=" Ln "; w_general=g; w_quote="Quote string"
  w_question="Throw away your changes?"; w_yes=y; w_no=n; w_password=Password
fi

home="$work/home"
runprogram "$home" "$DUNRIK_BIN"
waitfor "<D>eutsch / <E>nglish ?"
tm send-keys -t demo "$lang"
firstserver
waitfor "$(notice "$lang")"
tm send-keys -t demo Enter
waitfor "F1-"

# The notepad (Alt-T).
tm send-keys -t demo M-t
waitfor "$w_status"
tm send-keys -t demo -l "Price 5€ – cheap"
waitfor "Price 5EUR - cheap"
tm send-keys -t demo -l "✓"
waitfor "$w_note: U+2713"
row 1 | grep -qF "$w_note: U+2713" || fail "the note is not on the status line"
pane | grep -q "┌" && fail "a box opened for the refused character"
tm send-keys -t demo -l "!"
waitfor "Price 5EUR - cheap!"
gone "$w_note"
tm send-keys -t demo -l " Reise nach Αθήνα"
waitfor "$w_note: U+0391 U+03B8 U+03AE U+03BD"
waitfor "Price 5EUR - cheap! Reise nach α"
tm send-keys -t demo Escape
gone "Reise nach"
for i in $(seq 50); do [ -s "$home/NOTEPAD" ] && break; sleep 0.1; done
python3 - "$home/NOTEPAD" <<'PY' || fail "NOTEPAD holds: $(cat -A "$home/NOTEPAD")"
import sys
text = open(sys.argv[1], "rb").read().rstrip(b"\r\n\xfa")
if text != b"Price 5EUR - cheap! Reise nach \xe0":
    sys.exit(repr(text))
PY

# A form: the general settings.
tm send-keys -t demo F10 c
sleep 0.3
tm send-keys -t demo o
sleep 0.3
tm send-keys -t demo "$w_general"
waitfor "$w_quote"
tm send-keys -t demo -l "✓"
waitfor "$w_note: U+2713"
row 25 | grep -qF "$w_note: U+2713" || fail "the note is not on the last row"
pane | grep -q "$w_quote  *>" || fail "the refused key changed the field"
tm send-keys -t demo -l "#"
gone "$w_note"
pane | grep -q "$w_quote  *#" || fail "the key after the refused one did not count"
row 25 | grep -q "^F1-" || fail "the last row did not come back"
# escasks ANSWER: Esc on the changed form brings its question, answered.
escasks() {
  tm send-keys -t demo Escape
  waitfor "$w_question"
  tm send-keys -t demo "$1"
}
# No keeps what was typed.
escasks "$w_no"
gone "$w_question"
pane | grep -q "$w_quote  *#" || fail "No did not keep the change"
# Esc again, Yes: the form closes as it was.
escasks "$w_yes"
gone "$w_quote"
# The options menu again: the form opens with the value it had.
waitfor "$w_password"
tm send-keys -t demo "$w_general"
waitfor "$w_quote"
pane | grep -q "$w_quote  *>" || fail "the change was kept"
# Unchanged, Esc asks nothing.
tm send-keys -t demo Escape
gone "$w_quote"
pane | grep -qF "$w_question" && fail "an unchanged form asked"
tm send-keys -t demo Escape Escape
sleep 0.3
quitprogram
echo "typed characters: near forms taken, a character without one refused with a note; Esc on a changed form asks"
