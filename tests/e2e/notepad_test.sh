#!/usr/bin/env bash
# The notepad on a real terminal (tmux, UTF-8, 80x25), in German and in
# English: with the menu bar open (F10), Alt-T opens the notepad in the
# internal editor; the text typed is saved without a question when Esc
# leaves it; Alt-T again shows it, and the file NOTEPAD in the program
# directory holds it. No screen shows a missing text.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram notepad
screens="$work/screens.txt"
: > "$screens"
shot() { pane > "$work/last.txt"; cat "$work/last.txt" >> "$screens"; }

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
msg("/DUNRIK/TALK", "maja@example.org", "Greeting", "20261205120000", "n1@example.org")
write()
PY

run() {
  local lang=$1 letter=$2 beta=$3 line=$4
  firststart "$work/FIX.ZER" "/DUNRIK/TALK" "$letter" "$beta" "$work/home-$lang"

  # The menu bar, then the notepad.
  tm send-keys -t demo F10
  sleep 0.3
  shot
  tm send-keys -t demo M-t
  waitfor " $line "
  shot
  tm send-keys -t demo -l "Notes of the $lang run"
  waitfor "Notes of the $lang run"
  shot
  tm send-keys -t demo Escape
  gone "Notes of the $lang run"
  for i in $(seq 50); do [ -s "$home/NOTEPAD" ] && break; sleep 0.1; done
  grep -qF "Notes of the $lang run" "$home/NOTEPAD" || fail "$lang: NOTEPAD lacks the text"

  # Again: the text is there.
  tm send-keys -t demo M-t
  waitfor "Notes of the $lang run"
  shot
  tm send-keys -t demo Escape
  gone "Notes of the $lang run"
  shot
  tm send-keys -t demo Escape Escape
  sleep 0.3
  quitprogram
}

run de d "Testversion" "Ze"
run en e "test version" "Ln"

if grep -q "fehlt:" "$screens"; then
  echo "a screen shows a missing text:"; grep "fehlt:" "$screens" | sort -u; exit 1
fi
echo "notepad from the menu, typed, saved, reopened, both languages: all checks passed"
