#!/usr/bin/env bash
# Key macros on a real terminal (tmux, UTF-8, 80x25, English): Config,
# Keyboard, Macros opens the list editor; a macro recorded there for F7
# ("/n", a quick search) and saved runs when F7 is pressed in the board
# list, and again after a restart.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram keymacros
rowof() { pane | grep -nF -- "$1" | head -1 | cut -d: -f1 || true; }
marked() { pane | grep -n "■" | cut -d: -f1 | tr '\n' ' '; }

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for n, b in enumerate(["/DUNRIK/TALK", "/DUNRIK/ZETA", "/NET/FIDO", "/NET/RFC"]):
    msg(b, "a@example.org", f"Topic {n}", "20261205120000", f"m{n}@example.org")
write()
PY

firststart "$work/FIX.ZER" "/DUNRIK/TALK"

# F7 runs the macro: the cursor stands on /NET/FIDO afterwards, which
# Space marks.
checkmacro() {
  tm send-keys -t demo Home
  sleep 0.3
  tm send-keys -t demo F7
  sleep 0.5
  tm send-keys -t demo Escape
  sleep 0.3
  tm send-keys -t demo Space
  for i in $(seq 50); do [ -n "$(marked)" ] && break; sleep 0.1; done
  local fido
  fido=$(rowof "/NET/FIDO")
  [ "$(marked)" = "$fido " ] || fail "$1: F7 did not reach /NET/FIDO (marked $(marked), FIDO $fido)"
  tm send-keys -t demo C-e
  for i in $(seq 50); do [ -z "$(marked)" ] && break; sleep 0.1; done
}

# Config, Keyboard, Macros: an empty list.
tm send-keys -t demo F10 c k m
waitfor "Scopes"
# New: scope and comment as offered, the key F7, then "/" and "n";
# Esc Enter ends the recording.
tm send-keys -t demo n
waitfor "New key macro"
tm send-keys -t demo Enter
sleep 0.2
tm send-keys -t demo Enter
sleep 0.3
tm send-keys -t demo F7
sleep 0.3
tm send-keys -t demo -l "/n"
sleep 0.3
tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo Enter
gone "New key macro"
waitfor "<F7>"
# Save, then OK.
tm send-keys -t demo s
sleep 0.3
tm send-keys -t demo o
gone "Scopes"
grep -rqs "^<F7>  *\*\*\*  */n" "$work/home" || fail "the macro file was not written"
# The menu comes back after the dialog: Esc twice closes it.
tm send-keys -t demo Escape
sleep 0.3
tm send-keys -t demo Escape
gone "Keyboard.."
checkmacro "after recording"
quitprogram

# A restart loads the macro file.
runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
waitfor "/DUNRIK/TALK"
checkmacro "after a restart"
quitprogram
echo "key macros: recorded in the list editor, saved, run in the board list and after a restart: all checks passed"
