#!/usr/bin/env bash
# The general settings on a real terminal (tmux, UTF-8, 80x25, English):
# Config, Options, General; a new quote string accepted with Ctrl-Enter is
# in DUNRIK.CFG at once, and the dialog shows it after a restart. Esc in
# the changed dialog asks first, and then stores nothing.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram settings

opengeneral() {
  tm send-keys -t demo F10 c o g
  waitfor "General settings"
}
closemenus() {
  for i in 1 2 3; do
    pane | grep -qF "General settings" && fail "the dialog is still open"
    tm send-keys -t demo Escape
    sleep 0.3
  done
}

firstserverstart
cfg="$home/DUNRIK.CFG"
grep -q '^Quote="> "' "$cfg" || fail "no default quote string in DUNRIK.CFG"

# Esc: it asks first; yes, nothing stored, the menu opens again.
opengeneral
tm send-keys -t demo -l "#"
tm send-keys -t demo Escape
waitfor "Throw away your changes?"
tm send-keys -t demo y
gone "General settings"
grep -q '^Quote="> "' "$cfg" || fail "Esc stored the quote string"
closemenus

# Ctrl-Enter: stored at once.
opengeneral
tm send-keys -t demo -l "|"
tm send-keys -t demo C-j
gone "General settings"
for i in $(seq 50); do grep -q '^Quote="|"' "$cfg" && break; sleep 0.1; done
grep -q '^Quote="|"' "$cfg" || fail "DUNRIK.CFG lacks the new quote string: $(grep '^Quote' "$cfg")"
quitprogram

# After a restart the dialog shows it.
runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
waitfor "No board has messages"
opengeneral
pane | grep -q "Quote string  *| " || fail "the dialog does not show the stored quote string"
tm send-keys -t demo Escape
gone "General settings"
closemenus
quitprogram
echo "settings: the quote string changed in the general settings, stored, and shown after a restart: all checks passed"
