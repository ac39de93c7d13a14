#!/usr/bin/env bash
# The colour dialog on a real terminal (tmux, UTF-8, 80x25, English):
# Config, Display, Colours; the boards' colour gets a blue background in
# the colour table, the preview's board rows show it at once, Save writes
# DUNRIK.COL, and after the dialog the board list of the main window is
# drawn in the new colour (capture-pane -e shows the SGR colours). An
# entry of the extra menu made in the function-key editor shows in it.
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram colours
colours() { tm capture-pane -e -p -t demo; }
# The SGR sequence in front of TEXT on its row: blue background (44) or not.
bluebehind() { colours | grep -F -- "$1" | head -1 | grep -qE $'\e\\[([0-9]+;)*44(;[0-9]+)*m[^\e]*'"$1"; }

zbuffer "$work/FIX.ZER" <<'PY'
from zbuffer import msg, write
for n, b in enumerate(["/DUNRIK/TALK", "/DUNRIK/ZETA"]):
    msg(b, "a@example.org", f"Topic {n}", "20261205120000", f"m{n}@example.org")
write()
PY

firststart "$work/FIX.ZER" "/DUNRIK/ZETA"
bluebehind "/DUNRIK/ZETA" && fail "the board list is blue before the change"

# Config, Display, Colours.
tm send-keys -t demo F10 c d c
waitfor "Quit without saving"
waitfor "/Net/General"
bluebehind "/Net/General" && fail "the preview is blue before the change"
# Boards, Normal: the colour table; one background to the right.
tm send-keys -t demo b
waitfor "Separator"
tm send-keys -t demo n
sleep 0.5
tm send-keys -t demo Right
for i in $(seq 50); do bluebehind "/Net/General" && break; sleep 0.1; done
bluebehind "/Net/General" || fail "the preview does not show the new colour"
bluebehind "/Net/Technology" || fail "the preview's other board rows do not show the new colour"
tm send-keys -t demo Enter
sleep 0.3
tm send-keys -t demo Escape
waitfor "Quit without saving"
# Save closes the dialog.
tm send-keys -t demo s
gone "Quit without saving"
grep -qs '^Bretter=\$17 ' "$work/home/DUNRIK.COL" || { cat "$work/home/DUNRIK.COL" || true; fail "DUNRIK.COL does not hold the new colour"; }
# The menu comes back after the dialog: Esc closes it.
for i in 1 2 3; do
  pane | grep -q "Colours" || break
  tm send-keys -t demo Escape
  sleep 0.3
done
for i in $(seq 50); do bluebehind "/DUNRIK/ZETA" && break; sleep 0.1; done
bluebehind "/DUNRIK/ZETA" || fail "the main window does not show the new colour"

# Config, Extra menu: the first entry gets a menu text in its form; the
# extra menu (Dunrik, Extras) shows it.
tm send-keys -t demo F10 c a
waitfor "Extra menu"
tm send-keys -t demo Enter
waitfor "Keep file"
tm send-keys -t demo -l "Hello"
for i in $(seq 9); do tm send-keys -t demo Enter; sleep 0.1; done
gone "Keep file"
waitfor " 1   Hello"
tm send-keys -t demo Escape
gone "Format"
for i in 1 2 3; do
  pane | grep -q "Display" || break
  tm send-keys -t demo Escape
  sleep 0.3
done
tm send-keys -t demo F10 d e
waitfor "Hello"
for i in 1 2 3; do tm send-keys -t demo Escape; sleep 0.3; done
gone "Hello"
quitprogram

# A restart reads the colour file.
runprogram "$home" "$DUNRIK_BIN"
waitfor "test version"
tm send-keys -t demo Enter
waitfor "/DUNRIK/ZETA"
bluebehind "/DUNRIK/ZETA" || fail "the colour is lost after a restart"
quitprogram
echo "colours: chosen in the table, previewed, saved, shown in the main window and after a restart; an extra-menu entry made in the function-key editor: all checks passed"
